#include "framework/Common/Nodes/VLPeriodicFunction.hpp"

#include "platform/foundation/BoundedEventQueue.hpp"
#include "platform/foundation/FloatText.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Timer.hpp"

#include <cmath>
#include <map>
#include <mutex>

namespace {

// One call the render thread asks for: the id of the function to call.
struct PendingCall {
    std::uint64_t id;
};

// The functions by id (weakly) and the queue of their pending calls.
struct Calls {
    BoundedEventQueue<PendingCall, 1024> queue;
    std::mutex mutex; // guards the map; never taken on the render thread
    std::map<std::uint64_t, std::weak_ptr<VLPeriodicFunction>> functions;
    std::uint64_t nextId = 1;
};

Calls& calls() {
    static Calls* shared = new Calls(); // lives for the process: render threads may push at exit
    return *shared;
}

// Drains the queue on the main run loop every 5 ms, from the first function on.
void startDraining() {
    static std::once_flag once;
    std::call_once(once, [] {
        RunLoop::main().addTimer(Timer::make(0.005, true, [](Timer&) { VLPeriodicFunction::drainPendingCalls(); }));
    });
}

double positiveOr1(double value) { return std::isfinite(value) && value > 0.0 ? value : 1.0; }

} // namespace

std::shared_ptr<VLPeriodicFunction> VLPeriodicFunction::create(double seconds, Handler handler) {
    std::shared_ptr<VLPeriodicFunction> node(new VLPeriodicFunction());
    node->duration_ = positiveOr1(seconds);
    node->internalHandler_ = handler ? std::move(handler) : Handler([] {});
    {
        auto& shared = calls();
        std::lock_guard lock(shared.mutex);
        node->id_ = shared.nextId++;
        shared.functions[node->id_] = node;
    }
    startDraining();
    // The unit generator carries the function's id, so a call finds the function (weakly) at
    // the time it runs.
    node->triggerFunctionUgen_ = VLCustomUgen::create(
        "triggerFunction", "f", node->id_, [](VLCustomUgen&, VLSporthStack& stack, std::any& userData) {
            if (stack.popFloat() == 0.0f) return;
            if (const auto* id = std::any_cast<std::uint64_t>(&userData)) calls().queue.push(PendingCall{*id});
        });
    const std::string text = platform::describeDouble(node->duration_) + " dmetro (_triggerFunction fe) 0 0";
    construct(node, text, {node->triggerFunctionUgen_});
    return node;
}

std::shared_ptr<VLPeriodicFunction> VLPeriodicFunction::createWithFrequency(double frequency, Handler handler) {
    return create(1.0 / positiveOr1(frequency), std::move(handler));
}

VLPeriodicFunction::~VLPeriodicFunction() {
    auto& shared = calls();
    std::lock_guard lock(shared.mutex);
    shared.functions.erase(id_);
}

void VLPeriodicFunction::drainPendingCalls() {
    auto& shared = calls();
    while (auto call = shared.queue.pop()) {
        std::shared_ptr<VLPeriodicFunction> function;
        {
            std::lock_guard lock(shared.mutex);
            auto it = shared.functions.find(call->id);
            if (it != shared.functions.end()) function = it->second.lock();
        }
        if (function && function->internalHandler_) function->internalHandler_();
    }
}
