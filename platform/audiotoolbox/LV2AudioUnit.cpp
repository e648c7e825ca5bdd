/*
 * Hosts LV2 plug-ins as audio units. `make` checks the required features, builds buses and
 * parameters, and tries the plug-in in a forked child unless its URI already has a verdict.
 * `makeInstances` turns bus formats, parameter values and state text into a complete set of
 * instances with their buffers, and `publish` swaps that set in. The render thread takes the set
 * from `current_` and marks it in `inUse_`, so a control thread frees an old set only after the
 * render call using it has ended. An instance with a worker interface gets its own thread, fed and
 * answered through two lock-free rings.
 */
#include "platform/audiotoolbox/LV2AudioUnit.hpp"

#include "platform/foundation/OSLog.hpp"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

// Size of each atom port's buffer, header included. The 8-byte `LV2_Atom` header is outside an
// atom's own size, so the capacity given to plug-ins is 16384 - 8 = 16376 bytes.
constexpr std::size_t kAtomBufferBytes = 16384;
// Marks, in `controlSlots_`, a port that is no control input and so has no parameter value.
constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

const OSLog& hostLog() {
    static const OSLog log("org.velora.platform", "LV2Host");
    return log;
}

bool isAudio(LV2PortInfo::Kind kind) {
    return kind == LV2PortInfo::Kind::audioInput || kind == LV2PortInfo::Kind::audioOutput;
}

bool lists(const std::vector<std::string>& features, const char* feature) {
    return std::find(features.begin(), features.end(), feature) != features.end();
}

// A ring of messages (a size, then its bytes) between one writer and one reader at a time,
// lock-free on both sides. Made on a control thread.
class MessageRing {
public:
    explicit MessageRing(std::size_t capacity) : bytes_(capacity, 0) {}

    // Appends a message; false when it does not fit in the free space.
    bool write(std::uint32_t size, const void* data) noexcept {
        // Each side loads its own counter relaxed, since nobody else changes it, and the other
        // side's with acquire, which pairs with the release store that ends a read or write.
        const std::size_t w = write_.load(std::memory_order_relaxed);
        const std::size_t r = read_.load(std::memory_order_acquire);
        // The counters only grow and are wrapped when indexing, so `w - r` is the number of bytes
        // in use. A 100-byte message needs 104 free bytes. Widening `size` first keeps the sum
        // from overflowing 32 bits.
        if (sizeof(size) + std::size_t{size} > bytes_.size() - (w - r)) return false;
        copyIn(w, &size, sizeof(size));
        copyIn(w + sizeof(size), data, size);
        // Stored last, with release: the reader sees the new counter only once the size and all
        // bytes are in place. Moving it up would let a half-written message be read.
        write_.store(w + sizeof(size) + size, std::memory_order_release);
        return true;
    }

    // Copies the oldest message into `out` (room for the ring's capacity) and gives its size,
    // or none when the ring is empty.
    std::optional<std::uint32_t> read(void* out) noexcept {
        const std::size_t r = read_.load(std::memory_order_relaxed);
        const std::size_t w = write_.load(std::memory_order_acquire);
        if (w == r) return std::nullopt;
        std::uint32_t size = 0;
        copyOut(r, &size, sizeof(size));
        copyOut(r + sizeof(size), out, size);
        // Frees the space only after the bytes are copied out, since the writer may overwrite them
        // as soon as it sees this counter.
        read_.store(r + sizeof(size) + size, std::memory_order_release);
        return size;
    }

    std::size_t capacity() const noexcept { return bytes_.size(); }

private:
    // Wraps byte by byte, so a message, or even its size field, may straddle the end of the
    // storage.
    void copyIn(std::size_t at, const void* data, std::size_t size) noexcept {
        const auto* from = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) bytes_[(at + i) % bytes_.size()] = from[i];
    }
    void copyOut(std::size_t at, void* data, std::size_t size) const noexcept {
        auto* to = static_cast<std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) to[i] = bytes_[(at + i) % bytes_.size()];
    }

    std::vector<std::uint8_t> bytes_;
    // Total bytes ever written and read, not positions. Equal counters mean an empty ring, and a
    // full one differs by the capacity, so no byte is kept free to tell the two apart.
    std::atomic<std::size_t> write_{0};
    std::atomic<std::size_t> read_{0};
};

// Each message also carries its 4-byte size, so the largest that fits is 65532 bytes. A power of
// two also keeps the wrapped positions continuous should the counters overflow.
constexpr std::size_t kWorkerRingBytes = 65536;

// The worker of one plug-in instance (see the class comment of `LV2AudioUnit`). Its thread
// looks for requests every millisecond, so the render thread hands work over without a
// system call. `work` never runs twice at once: the thread and a caller outside the run take
// turns under a lock.
class LV2Worker {
public:
    LV2Worker() : requests_(kWorkerRingBytes), responses_(kWorkerRingBytes) {
        // The plug-in gets this address back in `scheduleWork`, so the worker must stay where it
        // was made. Copying is deleted, and `Instances` holds workers by pointer.
        schedule_.handle = this;
        schedule_.schedule_work = &LV2Worker::scheduleWork;
        // As large as a whole ring, so any message that could be written fits and neither thread
        // allocates while reading.
        requestScratch_.assign(kWorkerRingBytes, 0);
        responseScratch_.assign(kWorkerRingBytes, 0);
    }
    // Stopping again after `~Instances` has done so is harmless: the thread is no longer joinable.
    ~LV2Worker() { stop(); }
    LV2Worker(const LV2Worker&) = delete;
    LV2Worker& operator=(const LV2Worker&) = delete;

    LV2_Worker_Schedule* schedule() noexcept { return &schedule_; }

    // Takes the instance's worker interface (none: nothing to do) and starts the thread. Control thread.
    void start(LV2_Handle handle, const LV2_Worker_Interface* interface) {
        // Without an interface no thread starts and `interface_` stays null, which makes `deliver`
        // return at once.
        if (!interface || !interface->work) return;
        handle_ = handle;
        interface_ = interface;
        // Started last, so the new thread sees the handle and interface set above. Neither changes
        // afterwards.
        thread_ = std::thread([this] { loop(); });
    }

    // Stops the thread after the work it is doing. Control thread.
    void stop() {
        // The loop tests the flag between two pieces of work, so the join waits for at most the
        // current one or a 1 ms sleep. Requests still queued are dropped.
        stopping_.store(true, std::memory_order_release);
        if (thread_.joinable()) thread_.join();
    }

    // Marks the instance as running on the calling thread. Render thread.
    void enterRun() noexcept { running_ = this; }
    void leaveRun() noexcept { running_ = nullptr; }

    // Hands the plug-in the responses that arrived, then ends its run. Render thread, after the run.
    void deliver() noexcept {
        if (!interface_) return;
        // Empties the ring, so responses that arrived during the run just ended are handed over
        // too. A response is read out even when the plug-in takes none, or the ring would fill up.
        while (auto size = responses_.read(responseScratch_.data()))
            if (interface_->work_response) interface_->work_response(handle_, *size, responseScratch_.data());
        // Called after every run, with or without responses.
        if (interface_->end_run) interface_->end_run(handle_);
    }

private:
    static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data) {
        auto* worker = static_cast<LV2Worker*>(handle);
        // The first case also covers a plug-in that schedules work while it is being instantiated:
        // `start` has not been called yet, so the request waits in the ring until the thread
        // begins to read it.
        if (running_ == worker || !worker->interface_)
            return worker->requests_.write(size, data) ? LV2_WORKER_SUCCESS : LV2_WORKER_ERR_NO_SPACE;
        // Outside the run (restoring a state): the work runs now, on this thread.
        return worker->work(size, data);
    }

    // Called by the plug-in from within `work`, hence under `workMutex_`. That lock gives the
    // response ring the single writer it needs, even when the thread and an outside caller both do
    // work.
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data) {
        auto* worker = static_cast<LV2Worker*>(handle);
        return worker->responses_.write(size, data) ? LV2_WORKER_SUCCESS : LV2_WORKER_ERR_NO_SPACE;
    }

    LV2_Worker_Status work(std::uint32_t size, const void* data) {
        std::lock_guard lock(workMutex_);
        return interface_->work(handle_, &LV2Worker::respond, this, size, data);
    }

    void loop() {
        while (!stopping_.load(std::memory_order_acquire)) {
            // Takes requests back to back and sleeps only when the ring is empty, so a burst does
            // not cost a millisecond per request.
            if (auto size = requests_.read(requestScratch_.data())) {
                work(*size, requestScratch_.data());
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Per thread, so that a call from another thread, made while the render thread is inside the
    // run, is still seen as coming from outside it.
    static thread_local LV2Worker* running_;

    LV2_Worker_Schedule schedule_{};
    LV2_Handle handle_ = nullptr;
    const LV2_Worker_Interface* interface_ = nullptr;
    MessageRing requests_;
    MessageRing responses_;
    std::vector<std::uint8_t> requestScratch_;
    std::vector<std::uint8_t> responseScratch_;
    // Held for a whole `work` call. The render thread does not take it when it schedules from
    // inside a run, since it only writes to the ring then.
    std::mutex workMutex_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

thread_local LV2Worker* LV2Worker::running_ = nullptr;

// Reaches plug-ins through the `LV2_STATE__freePath` feature. The path goes back to the C
// allocator, so the handle is not needed.
void freePath(LV2_State_Free_Path_Handle, char* path) { std::free(path); }

// The unit's name of an LV2 unit, with its symbol; Generic for units it has no name of.
std::pair<AudioUnitParameterUnit, std::optional<std::string>> parameterUnit(const std::string& uri) {
    struct Entry {
        const char* uri;
        AudioUnitParameterUnit unit;
        const char* symbol;
    };
    // Kilohertz has no unit of its own among these, so it is a custom one whose symbol serves as
    // its name. The coefficient is listed without a symbol and gives the same result as an unknown
    // unit.
    static const Entry table[] = {
        {LV2_UNITS__hz, AudioUnitParameterUnit::Hertz, "Hz"},
        {LV2_UNITS__khz, AudioUnitParameterUnit::CustomUnit, "kHz"},
        {LV2_UNITS__db, AudioUnitParameterUnit::Decibels, "dB"},
        {LV2_UNITS__ms, AudioUnitParameterUnit::Milliseconds, "ms"},
        {LV2_UNITS__s, AudioUnitParameterUnit::Seconds, "s"},
        {LV2_UNITS__pc, AudioUnitParameterUnit::Percent, "%"},
        {LV2_UNITS__bpm, AudioUnitParameterUnit::BPM, "BPM"},
        {LV2_UNITS__beat, AudioUnitParameterUnit::Beats, "beats"},
        {LV2_UNITS__cent, AudioUnitParameterUnit::Cents, "ct"},
        {LV2_UNITS__semitone12TET, AudioUnitParameterUnit::RelativeSemiTones, "semi"},
        {LV2_UNITS__midiNote, AudioUnitParameterUnit::MIDINoteNumber, "note"},
        {LV2_UNITS__degree, AudioUnitParameterUnit::Degrees, "deg"},
        {LV2_UNITS__oct, AudioUnitParameterUnit::Octaves, "oct"},
        {LV2_UNITS__frame, AudioUnitParameterUnit::SampleFrames, "frames"},
        {LV2_UNITS__coef, AudioUnitParameterUnit::Generic, nullptr},
    };
    for (const Entry& e : table)
        if (uri == e.uri) return {e.unit, e.symbol ? std::optional<std::string>(e.symbol) : std::nullopt};
    return {AudioUnitParameterUnit::Generic, std::nullopt};
}

// ---- trying a plug-in aside ----

// How long a trial may take before its plug-in counts as hung: far beyond any plug-in's start.
constexpr auto kTrialBound = std::chrono::seconds(30);
// The exit status of a trial whose plug-in could not be instantiated (no crash: hosting it
// fails on its own, with its own message).
constexpr int kTrialNotInstantiated = 3;

// What the trials found, by plug-in URI, for the life of the process: empty for a plug-in
// that came through, else why it is refused.
struct TrialVerdicts {
    // Guards `byURI`. It is held for a lookup or a store, not during a trial, so a slow plug-in
    // does not hold up units of others. Two threads may therefore try the same plug-in at once,
    // and the later verdict stands.
    std::mutex mutex;
    std::map<std::string, std::string> byURI;
};

TrialVerdicts& trialVerdicts() {
    static auto* verdicts = new TrialVerdicts(); // lives for the process
    return *verdicts;
}

// What a trial found: whether it came to a verdict (a child was made and reaped), and why the
// plug-in is refused (empty when it came through).
struct Trial {
    // While false, `refusal` is empty as well: the caller goes on to host the plug-in but stores
    // no verdict.
    bool decided = false;
    std::string refusal;
};

// Runs `attempt` in a child process. The plug-in is refused when the child dies from a
// signal, ends the process itself or outlives the bound (it is then killed); it comes through
// when `attempt` returned, whatever it returned. The child takes crash signals to their
// default action and leaves no core. Any thread but the render thread; waits for the child.
Trial tryInChild(const std::function<bool()>& attempt) {
    const pid_t child = ::fork();
    if (child < 0) return {};
    // The child never leaves this branch. It ends with `_exit`, which skips the exit handlers and
    // static destructors it inherited, as those belong to the parent.
    if (child == 0) {
        // Handlers installed by the parent are inherited across a fork. Left in place, one could
        // catch the crash, and the parent would not see the child die from a signal.
        for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) std::signal(signal, SIG_DFL);
        sigset_t all;
        // The child also inherits the calling thread's signal mask, so it is emptied here. A
        // blocked abort or trap signal might otherwise not end the child as expected.
        sigemptyset(&all);
        ::sigprocmask(SIG_SETMASK, &all, nullptr);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::_exit(attempt() ? 0 : kTrialNotInstantiated);
    }
    // Measured on the steady clock, so a change of the system time neither shortens nor stretches
    // the bound.
    const auto deadline = std::chrono::steady_clock::now() + kTrialBound;
    int status = 0;
    for (;;) {
        // Returns 0 at once while the child is still running, which falls through to the deadline
        // test and the short sleep.
        const pid_t reaped = ::waitpid(child, &status, WNOHANG);
        if (reaped == child) break;
        if (reaped < 0 && errno != EINTR) return {}; // reaped by someone else: no verdict
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            // Waits for the killed child so that it does not remain as a zombie, and starts over
            // when a signal interrupts the wait. Its status is not used: running out of time is
            // the verdict.
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return {true, "it did not finish starting within " + std::to_string(kTrialBound.count()) + " s"};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A status holds either a signal or an exit code, so it must be asked which one before the
    // number is taken out.
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = ::strsignal(signal);
        return {true, "it crashed when started (signal " + std::to_string(signal) +
                          (name ? std::string(", ") + name : "") + ")"};
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != kTrialNotInstantiated)
        return {true, "it ended the process when started (status " + std::to_string(WEXITSTATUS(status)) + ")"};
    // Reached with status 0 or `kTrialNotInstantiated`. In the second case `makeInstances` fails
    // later in this process and reports it there.
    return {true, ""};
}

} // namespace

// The instances of one allocation and everything their ports point at.
struct LV2AudioUnit::Instances {
    // The features one instance is given; they live as long as it does.
    struct Features {
        LV2_Feature map{}, unmap{}, options{}, bounded{}, schedule{}, free{};
        // Six features and the null pointer that ends the list. The entries point at the members
        // above, so a `Features` must not be moved or copied once filled in.
        const LV2_Feature* list[7] = {};
    };

    // Owned here and freed in the destructor. `active`, `workers` and `features` run parallel to
    // it, one entry per instance.
    std::vector<LilvInstance*> handles;
    std::vector<bool> active;
    std::vector<std::unique_ptr<LV2Worker>> workers; // per instance
    std::vector<std::unique_ptr<Features>> features; // per instance
    LV2_State_Free_Path freePath{nullptr, &platform::freePath};
    // One mono instance for each output channel, rather than one instance for all channels.
    bool perChannel = false;
    std::uint32_t outputChannels = 0;
    std::uint32_t inputChannels = 0;
    std::uint32_t maxFrames = 0;
    std::size_t portCount = 0;
    // Plug-ins hold pointers into this and into `atoms` from the moment their ports are connected,
    // so both get their full size before the first instance is made and are not resized later.
    std::vector<float> controls;                   // instance × port
    // Made of 64-bit words because atoms must be aligned to 8 bytes. One buffer is 16384 / 8 =
    // 2048 words.
    std::vector<std::vector<std::uint64_t>> atoms; // instance × port (empty for other ports)
    std::vector<float> inputMemory;                // inputChannels × maxFrames
    std::vector<float> outputMemory;               // outputChannels × maxFrames
    // Stands in for audio input that does not exist. It is shared by all instances, so nothing may
    // write to it.
    std::vector<float> silence;                    // maxFrames
    // Takes the output of ports that have no channel to go to. Several ports may write here, and
    // nothing reads it back.
    std::vector<float> discard;                    // maxFrames
    // `options` points at this and the next two values, so the set must keep its address. It is
    // handled through a `unique_ptr`.
    std::int32_t maxBlockLength = 0;
    std::int32_t minBlockLength = 0;
    float sampleRate = 0.0f;
    std::array<LV2_Options_Option, 4> options{};
    LV2_URID midiEvent = 0, atomSequence = 0, atomChunk = 0;

    // All workers stop first, as their threads call into the instances freed below. The port
    // buffers are members and outlive this body, so the plug-ins can still touch them while they
    // are deactivated and freed.
    ~Instances() {
        for (auto& worker : workers) worker->stop();
        for (std::size_t i = 0; i < handles.size(); ++i) {
            if (active[i]) lilv_instance_deactivate(handles[i]);
            lilv_instance_free(handles[i]);
        }
    }

    // Index by instance first, then by port: with 5 ports, port 2 of instance 1 is entry 7. Null
    // for a port that is no atom port.
    LV2_Atom* atom(std::size_t instance, std::size_t port) {
        auto& buffer = atoms[instance * portCount + port];
        return buffer.empty() ? nullptr : reinterpret_cast<LV2_Atom*>(buffer.data());
    }
};

// Names checked by `unsupportedFeature`. A feature that carries data must also be put in the list
// `makeInstances` hands to each instance; adding only the name here would let plug-ins through
// that then do not find it.
const std::vector<std::string>& LV2AudioUnit::supportedFeatures() {
    // Besides what instances receive: the default state is restored, and input and output
    // buffers are never shared, so plug-ins that cannot run in place or must run live are served.
    static const std::vector<std::string> features{LV2_URID__map,
                                                   LV2_URID__unmap,
                                                   LV2_OPTIONS__options,
                                                   LV2_BUF_SIZE__boundedBlockLength,
                                                   LV2_WORKER__schedule,
                                                   LV2_STATE__freePath,
                                                   LV2_STATE__loadDefaultState,
                                                   LV2_CORE__inPlaceBroken,
                                                   LV2_CORE__isLive,
                                                   LV2_CORE__hardRTCapable};
    return features;
}

// Gives the first required feature the host does not list, or an empty string when all are there.
// Optional features are not looked at.
std::string LV2AudioUnit::unsupportedFeature(const LV2PluginInfo& plugin) {
    for (const auto& feature : plugin.requiredFeatures)
        if (!lists(supportedFeatures(), feature.c_str())) return feature;
    return {};
}

// Goes from cheap to costly: the feature check needs no unit, `build` makes the buses and values
// that `makeInstances` reads, and the trial then instantiates from those. A failure at any step
// destroys the unit and returns an error.
std::expected<std::shared_ptr<AUAudioUnit>, Error> LV2AudioUnit::make(const AudioComponentDescription& description,
                                                                      std::shared_ptr<LV2World> world,
                                                                      const LV2PluginInfo& plugin) {
    if (const std::string feature = unsupportedFeature(plugin); !feature.empty()) {
        os_log_message(hostLog(), OSLogType::error,
                       "Cannot host " + plugin.name + ": it requires the feature " + feature);
        return std::unexpected(
            Error::withStatus(AUStatus::failedInitialization, plugin.name + " requires the feature " + feature));
    }
    // Held by a shared pointer before `build` runs, because `buildParameterTree` calls
    // `weak_from_this`, which is empty until an owner exists.
    std::shared_ptr<LV2AudioUnit> unit(new LV2AudioUnit(description, std::move(world), plugin));
    if (auto built = unit->build(); !built) return std::unexpected(built.error());
    if (const std::string refusal = unit->trialVerdict(); !refusal.empty()) {
        os_log_message(hostLog(), OSLogType::error, "Cannot host " + plugin.name + ": " + refusal);
        return std::unexpected(Error::withStatus(AUStatus::failedInitialization, plugin.name + ": " + refusal));
    }
    return unit;
}

// Tries the plug-in at most once per process when the trial reaches a verdict; later units with
// the same URI get the stored answer. An empty result means it may be hosted.
std::string LV2AudioUnit::trialVerdict() {
    auto& verdicts = trialVerdicts();
    {
        std::lock_guard lock(verdicts.mutex);
        if (auto it = verdicts.byURI.find(plugin_.uri); it != verdicts.byURI.end()) return it->second;
    }
    // The child instantiates and activates the instances as an allocation would, runs each
    // one block on silence, and deactivates and frees them.
    const Trial trial = tryInChild([this] {
        // Runs in the child, so the instances and worker threads made here never exist in the host
        // process.
        auto set = makeInstances();
        if (!set) return false;
        // A block of at most 64 frames, and never more than the maximum length announced to the
        // plug-in. The silence and discard buffers hold that maximum, so both are long enough.
        const std::uint32_t frames = std::min<std::uint32_t>(64, set->maxFrames);
        for (std::size_t i = 0; i < set->handles.size(); ++i) {
            // `makeInstances` leaves audio ports unconnected for the render cycle to fill in, so
            // they must be connected here before the run. Atom outputs are told their capacity for
            // the same reason.
            for (const auto& port : plugin_.ports) {
                if (port.kind == LV2PortInfo::Kind::audioInput)
                    lilv_instance_connect_port(set->handles[i], port.index, set->silence.data());
                else if (port.kind == LV2PortInfo::Kind::audioOutput)
                    lilv_instance_connect_port(set->handles[i], port.index, set->discard.data());
                else if (port.kind == LV2PortInfo::Kind::atomOutput)
                    set->atom(i, port.index)->size = kAtomBufferBytes - sizeof(LV2_Atom);
            }
            // The worker is not told of this run, so work that an instance with a worker interface
            // schedules is done on this thread at once, and a crash in it counts as well.
            lilv_instance_run(set->handles[i], frames);
        }
        // Freed before returning, so a crash while deactivating or freeing is part of the verdict.
        // `_exit` would not unwind the stack of the child.
        set.reset();
        return true;
    });
    // A trial without a verdict (no child could be made) is made again next time.
    if (trial.decided) {
        std::lock_guard lock(verdicts.mutex);
        verdicts.byURI[plugin_.uri] = trial.refusal;
    }
    return trial.refusal;
}

// Only stores its arguments. Whatever can fail or needs a shared owner is left to `build`.
LV2AudioUnit::LV2AudioUnit(const AudioComponentDescription& description, std::shared_ptr<LV2World> world,
                           const LV2PluginInfo& plugin)
    : AUAudioUnit(description, 0), world_(std::move(world)), plugin_(plugin) {}

// Goes through `publish` so that a render call still inside the old set finishes before the
// instances are freed.
LV2AudioUnit::~LV2AudioUnit() { publish(nullptr); }

std::expected<void, Error> LV2AudioUnit::build() {
    // A starting format only. `makeInstances` reads the bus formats again each time, and
    // `allocateRenderResources` adapts the parameters when the rate has changed.
    const auto format = AVAudioFormat::standardFormat(44100, 2);
    // A plug-in without audio inputs gets no input bus array. `inputs_` stays null, and
    // `makeInstances` takes that as zero input channels.
    if (plugin_.audioInputs > 0) {
        auto in = AUAudioUnitBus::create(*format);
        if (!in) return std::unexpected(in.error());
        inputs_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::input, std::vector{*in});
    }
    auto out = AUAudioUnitBus::create(*format);
    if (!out) return std::unexpected(out.error());
    outputs_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::output, std::vector{*out});

    // A range upside down or a default outside it is put right, and said.
    for (auto& port : plugin_.ports) {
        if (port.kind != LV2PortInfo::Kind::controlInput) continue;
        // The swap comes before the default is tested, because `std::clamp` requires the lower
        // bound not to exceed the upper. A range of 1 to 0 with default 2 becomes 0 to 1 with
        // default 1.
        if (port.minimum > port.maximum) {
            os_log_message(hostLog(), OSLogType::error,
                           plugin_.name + ": the control \"" + port.symbol + "\" declares a minimum of " +
                               std::to_string(port.minimum) + " above its maximum of " +
                               std::to_string(port.maximum) + "; the two are taken the other way round");
            std::swap(port.minimum, port.maximum);
        }
        if (port.defaultValue < port.minimum || port.defaultValue > port.maximum) {
            os_log_message(hostLog(), OSLogType::error,
                           plugin_.name + ": the control \"" + port.symbol + "\" declares a default of " +
                               std::to_string(port.defaultValue) + " outside its range; it starts at the nearest end");
            port.defaultValue = std::clamp(port.defaultValue, port.minimum, port.maximum);
        }
    }

    const double rate = format->sampleRate();
    std::vector<AUParameterValues::Parameter> parameters;
    for (const auto& port : plugin_.ports)
        if (port.kind == LV2PortInfo::Kind::controlInput)
            parameters.push_back({port.index, port.defaultValue * static_cast<float>(port.sampleRate ? rate : 1.0)});
    // The port index is the parameter's address, so hosts, saved values and ports share one
    // numbering.
    auto values = std::make_unique<AUParameterValues>(parameters);
    // Maps a port index to its slot in the parameter values, which spares the render thread a
    // search. Port indices must be below the number of ports. The lookup always succeeds for
    // control inputs, as they were all added just above.
    controlSlots_.assign(plugin_.ports.size(), kNoSlot);
    for (const auto& port : plugin_.ports)
        if (port.kind == LV2PortInfo::Kind::controlInput) controlSlots_[port.index] = *values->indexOf(port.index);
    setParameterValues(std::move(values));
    savedValues_.assign(plugin_.ports.size(), 0.0f);
    buildParameterTree(rate);
    return {};
}

// Builds a new tree from the ports and replaces the old one. Values are not kept in it: the
// observer and provider pass them to and from the unit, so a rebuild loses none.
void LV2AudioUnit::buildParameterTree(double sampleRate) {
    std::vector<std::shared_ptr<AUParameterNode>> children;
    for (const auto& port : plugin_.ports) {
        if (port.kind != LV2PortInfo::Kind::controlInput) continue;
        // Some ports give their range as fractions of the sample rate. A range of 0 to 0.5 becomes
        // 0 to 24000 at 48000 Hz.
        const auto scale = static_cast<float>(port.sampleRate ? sampleRate : 1.0);
        auto [unit, unitName] = parameterUnit(port.unit);
        std::vector<std::string> valueStrings;
        // Being a toggle or a list decides over the declared unit, and a toggle over a list. A
        // plain integer port is indexed too but has no labels. The unit's symbol is kept in each
        // case.
        if (port.toggled) {
            unit = AudioUnitParameterUnit::Boolean;
        } else if (port.enumeration || port.integer) {
            unit = AudioUnitParameterUnit::Indexed;
            if (port.enumeration)
                for (const auto& [value, label] : port.scalePoints) valueStrings.push_back(label);
        }
        AudioUnitParameterOptions flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
        if (port.logarithmic) flags |= kAudioUnitParameterFlag_DisplayLogarithmic;
        children.push_back(AUParameterTree::createParameterWithIdentifier(
            port.symbol, port.name, port.index, port.minimum * scale, port.maximum * scale, unit, unitName, flags,
            std::move(valueStrings), {}));
    }
    auto tree = AUParameterTree::createTreeWithChildren(std::move(children));
    // The unit owns the tree and the tree owns these callbacks. Capturing the unit strongly would
    // close a circle and keep it alive for good. Once the unit is gone, a set does nothing and a
    // get gives 0.
    std::weak_ptr<AUAudioUnit> weak = weak_from_this();
    tree->setImplementorValueObserver([weak](AUParameter& parameter, AUValue value) {
        if (auto unit = weak.lock()) unit->setParameter(parameter.address(), kAudioUnitScope_Global, 0, value, 0);
    });
    tree->setImplementorValueProvider([weak](AUParameter& parameter) {
        AUValue value = 0.0f;
        if (auto unit = weak.lock()) unit->getParameter(parameter.address(), kAudioUnitScope_Global, 0, &value);
        return value;
    });
    // Remembers the rate the ranges were scaled with, so `allocateRenderResources` can tell when
    // they are out of date.
    treeRate_ = sampleRate;
    setParameterTree(std::move(tree));
}

double LV2AudioUnit::runningRate() const { return (*outputs_)[0]->format().sampleRate(); }

// Makes a complete, activated set without touching the one in use, so the caller can drop it or
// `publish` it. Null when any instance cannot be made; those made before it are then freed by the
// destructor of `set`. Not for the render thread: it allocates and starts threads.
std::unique_ptr<LV2AudioUnit::Instances> LV2AudioUnit::makeInstances() {
    auto set = std::make_unique<Instances>();
    const AVAudioFormat& outFormat = (*outputs_)[0]->format();
    set->outputChannels = outFormat.channelCount();
    set->inputChannels = inputs_ ? (*inputs_)[0]->format().channelCount() : 0;
    set->maxFrames = maximumFramesToRender();
    set->portCount = plugin_.ports.size();
    // A plug-in with one input and one output on a stereo output bus gets two instances, one per
    // channel. On a mono bus a single instance is enough.
    set->perChannel = plugin_.audioInputs == 1 && plugin_.audioOutputs == 1 && set->outputChannels > 1;
    const std::size_t count = set->perChannel ? set->outputChannels : 1;

    // One map for the whole process, so a number handed to a plug-in means the same URI in every
    // set.
    auto& urids = LV2URIDMap::shared();
    set->midiEvent = urids.map(LV2_MIDI__MidiEvent);
    set->atomSequence = urids.map(LV2_ATOM__Sequence);
    set->atomChunk = urids.map(LV2_ATOM__Chunk);
    set->maxBlockLength = static_cast<std::int32_t>(set->maxFrames);
    set->sampleRate = static_cast<float>(outFormat.sampleRate());
    const LV2_URID intType = urids.map(LV2_ATOM__Int);
    set->options[0] = {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t), intType,
                       &set->maxBlockLength};
    set->options[1] = {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength), sizeof(std::int32_t), intType,
                       &set->minBlockLength};
    set->options[2] = {LV2_OPTIONS_INSTANCE, 0, urids.map("http://lv2plug.in/ns/ext/parameters#sampleRate"),
                       sizeof(float), urids.map(LV2_ATOM__Float), &set->sampleRate};
    // An entry with key 0 and no value ends the options, as LV2 requires.
    set->options[3] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};

    // The default state of a plug-in that asks for it, or the state last restored.
    const bool wantsDefault = lists(plugin_.requiredFeatures, LV2_STATE__loadDefaultState) ||
                              lists(plugin_.optionalFeatures, LV2_STATE__loadDefaultState);
    LilvState* state = !stateText_.empty() || wantsDefault ? world_->readState(plugin_.uri, stateText_) : nullptr;
    // Frees the state on every way out, including the early return when an instance cannot be
    // made.
    struct StateRelease {
        LilvState* state;
        ~StateRelease() {
            if (state) lilv_state_free(state);
        }
    } stateRelease{state};

    // Sized for every instance before the loop, since connected ports keep pointers to these
    // elements.
    set->controls.assign(count * set->portCount, 0.0f);
    set->atoms.resize(count * set->portCount);
    set->inputMemory.assign(std::size_t{set->inputChannels} * set->maxFrames, 0.0f);
    set->outputMemory.assign(std::size_t{set->outputChannels} * set->maxFrames, 0.0f);
    set->silence.assign(set->maxFrames, 0.0f);
    set->discard.assign(set->maxFrames, 0.0f);
    const AUParameterValues* values = parameterValues();
    for (std::size_t i = 0; i < count; ++i) {
        // Made before the instance, because the feature list passed to `instantiate` must already
        // contain the worker's schedule.
        auto worker = std::make_unique<LV2Worker>();
        auto features = std::make_unique<Instances::Features>();
        features->map = {LV2_URID__map, urids.mapFeatureData()};
        features->unmap = {LV2_URID__unmap, urids.unmapFeatureData()};
        features->options = {LV2_OPTIONS__options, set->options.data()};
        features->bounded = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
        features->schedule = {LV2_WORKER__schedule, worker->schedule()};
        features->free = {LV2_STATE__freePath, &set->freePath};
        features->list[0] = &features->map;
        features->list[1] = &features->unmap;
        features->list[2] = &features->options;
        features->list[3] = &features->bounded;
        features->list[4] = &features->schedule;
        features->list[5] = &features->free;
        features->list[6] = nullptr;
        LilvInstance* handle = world_->instantiate(plugin_.uri, outFormat.sampleRate(), features->list);
        if (!handle) {
            os_log_message(hostLog(), OSLogType::error, "Cannot instantiate " + plugin_.name);
            return nullptr;
        }
        set->handles.push_back(handle);
        set->active.push_back(false);
        // The interface can be asked for only once the instance exists. It is set before the state
        // is restored, so work scheduled by the restoring is done at once and not queued for the
        // thread.
        worker->start(lilv_instance_get_handle(handle), static_cast<const LV2_Worker_Interface*>(
                                                            lilv_instance_get_extension_data(handle, LV2_WORKER__interface)));
        set->workers.push_back(std::move(worker));
        set->features.push_back(std::move(features));
        for (const auto& port : plugin_.ports) {
            const std::size_t at = i * set->portCount + port.index;
            switch (port.kind) {
            case LV2PortInfo::Kind::controlInput:
                // Starts at the unit's current value, so the plug-in sees it even before the first
                // cycle, then falls through to be connected like a control output.
                set->controls[at] = values->value(controlSlots_[port.index]);
                [[fallthrough]];
            case LV2PortInfo::Kind::controlOutput:
                lilv_instance_connect_port(handle, port.index, &set->controls[at]);
                break;
            case LV2PortInfo::Kind::atomInput:
            case LV2PortInfo::Kind::atomOutput: {
                set->atoms[at].assign(kAtomBufferBytes / sizeof(std::uint64_t), 0);
                // A valid sequence without events: the size counts the 8-byte body header that
                // follows the atom header.
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(set->atoms[at].data());
                sequence->atom.type = set->atomSequence;
                sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
                lilv_instance_connect_port(handle, port.index, sequence);
                break;
            }
            case LV2PortInfo::Kind::other:
                // LV2 lets a host connect a port to null when the port is declared optional.
                lilv_instance_connect_port(handle, port.index, port.optional ? nullptr : set->silence.data());
                break;
            default:
                break; // audio ports are connected at each cycle
            }
        }
        // Comes after the ports are connected and before activation, so the plug-in starts
        // processing with its state in place.
        if (state) restoreInto(*set, i, state);
        lilv_instance_activate(handle);
        // Set only after activation, as the destructor deactivates just the instances marked here.
        set->active.back() = true;
    }
    return set;
}

namespace {

// What a state's port value says as a number, if it is one.
std::optional<float> portNumber(const void* value, std::uint32_t size, std::uint32_t type) {
    auto& urids = LV2URIDMap::shared();
    // The size is checked along with the type, so a value whose size does not match is refused and
    // not read past its end. Other types, such as strings, give none.
    if (type == urids.map(LV2_ATOM__Float) && size == sizeof(float)) return *static_cast<const float*>(value);
    if (type == urids.map(LV2_ATOM__Double) && size == sizeof(double))
        return static_cast<float>(*static_cast<const double*>(value));
    if ((type == urids.map(LV2_ATOM__Int) || type == urids.map(LV2_ATOM__Bool)) && size == sizeof(std::int32_t))
        return static_cast<float>(*static_cast<const std::int32_t*>(value));
    if (type == urids.map(LV2_ATOM__Long) && size == sizeof(std::int64_t))
        return static_cast<float>(*static_cast<const std::int64_t*>(value));
    return std::nullopt;
}

// Passed through lilv as the user data of `setPortValue`. It lives on the caller's stack, which is
// enough because lilv calls back before it returns.
struct PortValueTarget {
    LV2AudioUnit* unit;
    const LV2PluginInfo* plugin;
};

// A state's port value, set as the parameter of that control input.
void setPortValue(const char* symbol, void* userData, const void* value, std::uint32_t size, std::uint32_t type) {
    auto& target = *static_cast<PortValueTarget*>(userData);
    const auto number = portNumber(value, size, type);
    // Infinite and not-a-number values are dropped, and the parameter keeps its value.
    if (!number || !std::isfinite(*number)) return;
    // A symbol that is no control input of this plug-in matches nothing and is ignored.
    for (const auto& port : target.plugin->ports) {
        if (port.kind != LV2PortInfo::Kind::controlInput || port.symbol != symbol) continue;
        target.unit->setParameter(port.index, kAudioUnitScope_Global, 0, *number, 0);
        return;
    }
}

} // namespace

// lilv hands the stored properties to the instance and each port value to `setPortValue`, which
// changes the unit's parameters and not the control ports. The loop below therefore copies the
// parameters into this instance's ports.
void LV2AudioUnit::restoreInto(Instances& set, std::size_t instance, const LilvState* state) {
    PortValueTarget target{this, &plugin_};
    lilv_state_restore(state, set.handles[instance], &setPortValue, &target, 0, set.features[instance]->list);
    // Port values restored after the ports were connected reach the plug-in from its first run.
    const AUParameterValues* values = parameterValues();
    for (const auto& port : plugin_.ports)
        if (port.kind == LV2PortInfo::Kind::controlInput)
            set.controls[instance * set.portCount + port.index] = values->value(controlSlots_[port.index]);
}

// Asks the running set when there is one, else a set made just for this call and freed on return.
// Of several per-channel instances the first speaks for all, as each was given the same state and
// parameters.
std::expected<std::string, Error> LV2AudioUnit::stateText() {
    std::unique_ptr<Instances> aside;
    Instances* set = owned_.get();
    if (!set) {
        aside = makeInstances();
        set = aside.get();
    }
    // Covers both a failed `makeInstances` and a set without instances, as `handles[0]` is used
    // below.
    if (!set || set->handles.empty())
        return std::unexpected(Error::withStatus(AUStatus::failedInitialization, "Cannot instantiate " + plugin_.name));
    const AUParameterValues* values = parameterValues();
    // lilv receives a pointer to each value, so the values are copied to memory that stays put
    // during the save.
    for (const auto& port : plugin_.ports)
        if (port.kind == LV2PortInfo::Kind::controlInput)
            savedValues_[port.index] = values->value(controlSlots_[port.index]);
    struct Source {
        const LV2PluginInfo* plugin;
        std::vector<float>* values;
    } source{&plugin_, &savedValues_};
    // Captures nothing, so it converts to the plain function pointer lilv expects. All it needs
    // comes through `userData`. A null result with size and type 0 says the symbol has no value.
    auto getValue = [](const char* symbol, void* userData, std::uint32_t* size, std::uint32_t* type) -> const void* {
        auto& from = *static_cast<Source*>(userData);
        for (const auto& port : from.plugin->ports) {
            if (port.kind != LV2PortInfo::Kind::controlInput || port.symbol != symbol) continue;
            *size = sizeof(float);
            *type = LV2URIDMap::shared().map(LV2_ATOM__Float);
            return &(*from.values)[port.index];
        }
        *size = 0;
        *type = 0;
        return nullptr;
    };
    std::string text = world_->saveState(plugin_.uri, set->handles[0], getValue, &source, set->features[0]->list);
    if (text.empty())
        return std::unexpected(Error::withStatus(AUStatus::failedInitialization, "Cannot save the state of " + plugin_.name));
    return text;
}

// The text is read once up front only to prove that it is a state of this plug-in; nothing has
// changed yet if it is not. After that it is kept in `stateText_`, from which every later
// `makeInstances` restores.
std::expected<void, Error> LV2AudioUnit::restoreState(const std::string& text) {
    LilvState* state = text.empty() ? nullptr : world_->readState(plugin_.uri, text);
    if (!state) {
        os_log_message(hostLog(), OSLogType::error, "Cannot restore " + plugin_.name + ": the text is no state of it");
        return std::unexpected(Error::withStatus(AUStatus::invalidPropertyValue, "no state of " + plugin_.name));
    }
    lilv_state_free(state);
    std::string previous = std::exchange(stateText_, text);
    if (!owned_) {
        // Nothing runs yet: the values apply now, the plug-in's own state at allocation.
        if (LilvState* values = world_->readState(plugin_.uri, text)) {
            PortValueTarget target{this, &plugin_};
            // Needs no instance: it emits only the port values, and the plug-in's own properties
            // are left alone.
            lilv_state_emit_port_values(values, &setPortValue, &target);
            lilv_state_free(values);
        }
        return {};
    }
    // A running unit is not restored in place. A new set gets the state while the old one keeps
    // rendering, and then takes over. If it cannot be made, the former text is put back and the
    // old set stays.
    auto fresh = makeInstances();
    if (!fresh) {
        stateText_ = std::move(previous);
        return std::unexpected(Error::withStatus(AUStatus::failedInitialization, "Cannot instantiate " + plugin_.name));
    }
    publish(std::move(fresh));
    return {};
}

// Swaps the set the render thread uses and frees the old one on the calling thread; null just
// takes the set away. Calls must not overlap, as `owned_` is not guarded here.
void LV2AudioUnit::publish(std::unique_ptr<Instances> next) {
    std::unique_ptr<Instances> old = std::move(owned_);
    owned_ = std::move(next);
    // Stored before `inUse_` is read, while the render thread writes `inUse_` before it reads
    // `current_` again. With sequential consistency at least one side sees the other: the render
    // call moves to the new set, or this loop waits for it. Weaker orders would let both miss.
    current_.store(owned_.get(), std::memory_order_seq_cst);
    // A render call that still holds the old set finishes with it before it is freed.
    while (old && inUse_.load(std::memory_order_seq_cst) == old.get()) std::this_thread::yield();
}

std::size_t LV2AudioUnit::instanceCount() const noexcept { return owned_ ? owned_->handles.size() : 0; }

std::expected<void, Error> LV2AudioUnit::allocateRenderResources() {
    if (auto base = AUAudioUnit::allocateRenderResources(); !base) return base;
    // Ranges in fractions of the sample rate follow the rate the unit now runs at; a value
    // still at the old default moves to the new one.
    if (const double rate = runningRate(); rate != treeRate_ && rate > 0.0 && treeRate_ > 0.0) {
        bool relative = false;
        for (const auto& port : plugin_.ports) {
            if (port.kind != LV2PortInfo::Kind::controlInput || !port.sampleRate) continue;
            relative = true;
            const auto value = parameterValues()->get(port.index);
            // An exact comparison works because `build` computed the start value with the same
            // multiplication. A default of 0.25 stands at 11025 for 44100 Hz and moves to 12000
            // for 48000 Hz; a value changed by the user stays.
            if (value && *value == port.defaultValue * static_cast<float>(treeRate_))
                setParameter(port.index, kAudioUnitScope_Global, 0, port.defaultValue * static_cast<float>(rate), 0);
        }
        if (relative) buildParameterTree(rate);
        treeRate_ = rate;
    }
    // After the parameters are moved to the new rate, as the set copies them into its control
    // ports.
    auto set = makeInstances();
    if (!set) {
        // Undoes the base class's allocation above, so a failure does not leave the unit half
        // allocated.
        AUAudioUnit::deallocateRenderResources();
        return std::unexpected(Error::withStatus(AUStatus::failedInitialization, "Cannot instantiate " + plugin_.name));
    }
    publish(std::move(set));
    return {};
}

void LV2AudioUnit::deallocateRenderResources() {
    AUAudioUnit::deallocateRenderResources();
    // Waits for a render call that still uses the set, then frees it.
    publish(nullptr);
}

// Clears delay lines, voices and the like by replacing the instances with fresh ones. When these
// cannot be made, the old set goes on running.
void LV2AudioUnit::resetProcessingState() {
    if (!owned_) return;
    if (auto fresh = makeInstances()) publish(std::move(fresh));
}

// Renders one cycle: claims the current set, finds the output memory, pulls the input, then
// connects, runs and delivers instance by instance. It takes no lock itself; a set is kept from
// being freed by its mark in `inUse_`.
OSStatus LV2AudioUnit::internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp,
                                      AUAudioFrameCount frameCount, std::int64_t, AudioBufferList* outputData,
                                      const AURenderEvent* events, AURenderPullInputBlock pullInputBlock) noexcept {
    Instances* set = current_.load(std::memory_order_seq_cst);
    // Marks the set, then checks that it is still the current one. If `publish` stepped in
    // between, the mark came too late to protect the old set, so the new one is marked and checked
    // in turn.
    for (;;) {
        inUse_.store(set, std::memory_order_seq_cst);
        Instances* again = current_.load(std::memory_order_seq_cst);
        if (again == set) break;
        set = again;
    }
    // Takes the mark off on every return below. A mark left behind would make `publish` wait
    // forever.
    struct Release {
        std::atomic<Instances*>& inUse;
        ~Release() { inUse.store(nullptr, std::memory_order_seq_cst); }
    } release{inUse_};

    const std::uint32_t channels = outputData->mNumberBuffers;
    // Without a set the result is silence and no error. Too many frames or channels would run past
    // the set's buffers, so these give silence and an error.
    if (!set || frameCount > set->maxFrames || channels == 0 || channels > set->outputChannels) {
        outputData->clear(frameCount);
        return set ? AUStatus::paramErr : noErr;
    }
    std::array<float*, AudioBufferList::kMaxBuffers> out{};
    for (std::uint32_t c = 0; c < channels; ++c) {
        // An output without memory of its own renders into the unit's.
        if (outputData->mBuffers[c].mData == nullptr) {
            // Each channel has its own stretch of `maxFrames` samples: with a maximum of 512,
            // channel 1 begins at sample 512.
            outputData->mBuffers[c].mData = set->outputMemory.data() + std::size_t{c} * set->maxFrames;
            outputData->mBuffers[c].mDataByteSize = frameCount * static_cast<std::uint32_t>(sizeof(float));
        }
        out[c] = static_cast<float*>(outputData->mBuffers[c].mData);
    }

    AudioBufferList input;
    if (set->inputChannels > 0) {
        if (!pullInputBlock) return AUStatus::noConnection;
        input.mNumberBuffers = set->inputChannels;
        for (std::uint32_t c = 0; c < set->inputChannels; ++c)
            input.mBuffers[c] = {1, frameCount * static_cast<std::uint32_t>(sizeof(float)),
                                 set->inputMemory.data() + std::size_t{c} * set->maxFrames};
        AudioUnitRenderActionFlags pullFlags = 0;
        if (const OSStatus status = pullInputBlock(&pullFlags, timestamp, frameCount, 0, &input); status != noErr)
            return status;
    }
    // Gives the last channel to inputs beyond the bus, so a stereo plug-in on a mono bus hears the
    // same signal on both sides. Without an input bus it gives silence.
    auto inputChannel = [&](std::uint32_t c) -> float* {
        if (set->inputChannels == 0) return set->silence.data();
        return input.channel(std::min(c, set->inputChannels - 1));
    };

    const AUParameterValues* values = parameterValues();
    const auto cycleStart = static_cast<AUEventSampleTime>(timestamp->mSampleTime);
    for (std::size_t i = 0; i < set->handles.size(); ++i) {
        LilvInstance* handle = set->handles[i];
        std::uint32_t audioIn = 0, audioOut = 0;
        for (const auto& port : plugin_.ports) {
            const std::size_t at = i * set->portCount + port.index;
            if (port.kind == LV2PortInfo::Kind::controlInput) {
                // Read once per cycle, so a parameter change reaches the plug-in at the start of a
                // block and not within it.
                set->controls[at] = values->value(controlSlots_[port.index]);
            } else if (isAudio(port.kind)) {
                const bool in = port.kind == LV2PortInfo::Kind::audioInput;
                // A per-channel instance serves the channel with its own number. A single instance
                // takes channels in port order, with inputs and outputs counted apart.
                const std::uint32_t n = set->perChannel ? static_cast<std::uint32_t>(i) : (in ? audioIn : audioOut);
                // Outputs beyond the channels asked for go to the discard buffer, as the plug-in
                // writes to every connected port.
                float* buffer = in ? inputChannel(n) : (n < channels ? out[n] : set->discard.data());
                lilv_instance_connect_port(handle, port.index, buffer);
                (in ? audioIn : audioOut) += 1;
            } else if (port.kind == LV2PortInfo::Kind::atomInput) {
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(set->atom(i, port.index));
                // Resets only the size, which drops the events of the last cycle without touching
                // the memory. This happens before the MIDI test, so a port without MIDI gets an
                // empty sequence.
                lv2_atom_sequence_clear(sequence);
                sequence->atom.type = set->atomSequence;
                if (!port.midiEvents) continue;
                for (const AURenderEvent* e = events; e; e = e->head.next) {
                    if (e->head.eventType != AURenderEventType::MIDI) continue;
                    // LV2 expects an event's bytes directly after its header, which this layout
                    // provides for a short message.
                    struct {
                        LV2_Atom_Event event;
                        std::uint8_t bytes[4];
                    } midi{};
                    // Turns the absolute time into an offset within the block. For a cycle of 512
                    // frames starting at 1000, an event at 1100 lands on 100, a late one at 990 on
                    // 0, and one at 1600 on 511.
                    const AUEventSampleTime frame =
                        std::clamp<AUEventSampleTime>(e->MIDI.eventSampleTime - cycleStart, 0, frameCount - 1);
                    midi.event.time.frames = frame;
                    midi.event.body.type = set->midiEvent;
                    midi.event.body.size = std::min<std::uint32_t>(e->MIDI.length, 3);
                    std::memcpy(midi.bytes, e->MIDI.data, midi.event.body.size);
                    // Copies the event in and pads it to 8 bytes, so a 3-byte message takes 16 + 3
                    // = 19, rounded up to 24. The buffer holds 682 of these; an event that no
                    // longer fits is left out.
                    lv2_atom_sequence_append_event(sequence, kAtomBufferBytes - sizeof(LV2_Atom), &midi.event);
                }
            } else if (port.kind == LV2PortInfo::Kind::atomOutput) {
                LV2_Atom* atom = set->atom(i, port.index);
                // Before a run, an output's size tells the plug-in how much room it has. The
                // plug-in overwrites it with what it wrote, so it must be set again every cycle.
                atom->type = set->atomChunk;
                atom->size = kAtomBufferBytes - sizeof(LV2_Atom);
            }
        }
        LV2Worker& worker = *set->workers[i];
        // Between these two calls, work the plug-in schedules on this thread goes into the ring
        // and not through `work`, which could block the render thread.
        worker.enterRun();
        lilv_instance_run(handle, frameCount);
        worker.leaveRun();
        worker.deliver();
    }
    // Channels past a single instance's last output repeat that output; without outputs they are silent.
    if (plugin_.audioOutputs == 0) outputData->clear(frameCount);
    else if (!set->perChannel)
        for (std::uint32_t c = plugin_.audioOutputs; c < channels; ++c)
            std::memcpy(out[c], out[plugin_.audioOutputs - 1], frameCount * sizeof(float));
    return noErr;
}

} // namespace platform
