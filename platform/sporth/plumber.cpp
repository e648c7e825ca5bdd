#include "platform/sporth/SporthProgram.hpp"
#include "platform/sporth/SporthWords.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <memory>
#include <cmath>
#include <new>
#include <string>

using namespace platform::sporth;

// ---- stack ----

int sporth_check_args(sporth_stack* stack, const char* types) {
    if (stack == nullptr || types == nullptr) return PLUMBER_NOTOK;
    const int count = static_cast<int>(std::char_traits<char>::length(types));
    if (stack->pos < count) return PLUMBER_NOTOK;
    for (int i = 0; i < count; ++i) {
        const int type = stack->stack[stack->pos - count + i].type;
        if (types[i] == 'f' && type != SPORTH_FLOAT) return PLUMBER_NOTOK;
        if (types[i] == 's' && type != SPORTH_STRING) return PLUMBER_NOTOK;
    }
    return PLUMBER_OK;
}

// ---- tables and messages ----

namespace platform::sporth {

sp_ftbl* findTable(plumber_data& pd, std::string_view name) {
    if (!pd.program) return nullptr;
    auto it = pd.program->tables.find(name);
    return it != pd.program->tables.end() ? it->second : nullptr;
}

sp_ftbl* makeTable(plumber_data& pd, std::string_view name, std::size_t size) {
    if (!pd.program || size == 0 || size > (std::size_t{1} << 24)) return nullptr;
    sp_ftbl* table = nullptr;
    if (sp_ftbl_create(pd.sp, &table, size) != SP_OK) return nullptr;
    pd.program->ownedTables.emplace_back(table);
    pd.program->tables.insert_or_assign(std::string(name), table);
    return table;
}

int failCall(plumber_data& pd, const Call& call, std::string_view reason) {
    pd.lastError = "\"" + std::string(call.word) + "\" at line " + std::to_string(call.line) + ", column " +
                   std::to_string(call.column) + ": " + std::string(reason);
    return PLUMBER_NOTOK;
}

const WordSpec* findWord(std::string_view name) noexcept {
    for (const WordSpec& spec : kWords)
        if (spec.name == name) return &spec;
    return nullptr;
}

WordFunction wordFunction(std::string_view name) noexcept {
    for (auto list : {basicWordFunctions(), moduleWordFunctions()})
        for (const auto& [word, function] : list)
            if (word == name) return function;
    return nullptr;
}

std::vector<std::string_view> wordInputs(const WordSpec& spec) {
    std::vector<std::string_view> inputs;
    std::string_view rest = spec.inputs;
    while (!rest.empty()) {
        const auto end = rest.find(' ');
        inputs.push_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return inputs;
}

} // namespace platform::sporth

// ---- parsing ----

namespace {

int pushConstant(plumber_data& pd, Call& call) {
    sporth_stack_push_float(&pd.sporth, call.value);
    return PLUMBER_OK;
}

int pushText(plumber_data& pd, Call& call) {
    sporth_stack_push_string(&pd.sporth, &call.text);
    return PLUMBER_OK;
}

// The calls from `first` on, one by one, on the stack as it stands. Render thread.
void runCalls(plumber_data& pd, Program& program, std::size_t first) noexcept {
    for (std::size_t i = first; i < program.calls.size(); ++i) program.calls[i].run(pd, program.calls[i]);
}

// Lays out `operands` on the plumber's stack as they are at frame `frame` of a block.
inline void layOut(sporth_stack& stack, const std::vector<Operand>& operands, std::uint32_t frame) noexcept {
    stack.pos = 0;
    for (const Operand& operand : operands) {
        sporth_stack_val& v = stack.stack[stack.pos++];
        v.fval = operand.value ? operand.value[frame * operand.stride] : 0.0f;
        v.sval = operand.text;
        v.type = operand.text ? SPORTH_STRING : SPORTH_FLOAT;
    }
}

// Calls the function of a site at frame `frame` of a block and takes what it leaves to the
// site's places; false, with the compiled form given up, when it leaves another count or a
// string (its leftovers stay on the plumber's stack).
inline bool callSite(plumber_data& pd, FunctionSite& site, std::uint32_t frame) noexcept {
    sporth_stack& stack = pd.sporth;
    layOut(stack, site.before, frame);
    callFunctionFrame(pd, *site.call);
    bool same = stack.pos == static_cast<int>(site.after.size());
    for (int k = 0; same && k < stack.pos; ++k) same = stack.stack[k].type == SPORTH_FLOAT;
    if (!same) {
        Compiled& compiled = pd.program->compiled;
        compiled.count = 0;
        compiled.usable = false;
        return false;
    }
    for (int k = 0; k < stack.pos; ++k) site.after[k][frame] = stack.stack[k].fval;
    return true;
}

// A function of the "fe" map in a compiled frame: the stack it is handed is laid out on the
// plumber's stack, and what it leaves is taken back to fixed places. A function that leaves
// another count (or a string) than at initialisation ends the compiled form: the rest of the
// frame runs call by call, and so does every later frame.
void functionStep(Op& op) noexcept {
    auto& site = *static_cast<FunctionSite*>(op.state);
    if (!callSite(*op.pd, site, 0)) runCalls(*op.pd, *op.pd->program, site.next);
}

// Gives up the compiled form at frame `frame` of a block, where the function of step `op` left
// another count, for the block's runner to finish the block. Render thread.
void noteDivergence(plumber_data& pd, Op& op, std::uint32_t frame) noexcept {
    Compiled& compiled = pd.program->compiled;
    compiled.count = 0;
    compiled.usable = false;
    compiled.divergedInBlock = true;
    compiled.diverged = frame;
    compiled.divergedStep = static_cast<std::size_t>(&op - compiled.ops.data());
}

// The same over a block, frame after frame. A function that leaves another count stops the
// block there: the frame is noted for the block's runner, which finishes the block. What the
// frames read is taken into locals first, so the call, which may touch anything for all the
// compiler knows, makes nothing be read again.
void functionBlock(Op& op, std::uint32_t frames) noexcept {
    auto& site = *static_cast<FunctionSite*>(op.state);
    plumber_data& pd = *op.pd;
    Call& call = *site.call;
    sporth_stack& stack = pd.sporth;
    const Operand* const before = site.before.data();
    const int depthBefore = static_cast<int>(site.before.size());
    SPFLOAT* const* const after = site.after.data();
    const int depthAfter = static_cast<int>(site.after.size());
    auto& use = *static_cast<FunctionUse*>(call.state);
    if (site.blocks) {
        // The use's own block: what lies below what it takes is handed on as it is.
        const int below = depthBefore - use.takes;
        const SPFLOAT* inputs[SPORTH_STACK_SIZE];
        std::uint32_t strides[SPORTH_STACK_SIZE];
        for (int k = 0; k < use.takes; ++k) {
            inputs[k] = before[below + k].value;
            strides[k] = before[below + k].stride;
        }
        use.block(use.blockContext, frames, inputs, strides, after + below);
        for (int k = 0; k < below; ++k) {
            const Operand& operand = before[k];
            for (std::uint32_t f = 0; f < frames; ++f) after[k][f] = operand.value[f * operand.stride];
        }
        return;
    }
    const plumber_frame_func frame = use.frame;
    void* const context = use.frameContext;
    // The usual site, one number handed on and one left, with its frame bound.
    if (frame != nullptr && depthBefore == 1 && depthAfter == 1 && before[0].text == nullptr && before[0].value) {
        const SPFLOAT* const value = before[0].value;
        const std::uint32_t stride = before[0].stride;
        SPFLOAT* const result = after[0];
        sporth_stack_val& v = stack.stack[0];
        for (std::uint32_t f = 0; f < frames; ++f) {
            v.fval = value[f * stride];
            v.sval = nullptr;
            v.type = SPORTH_FLOAT;
            stack.pos = 1;
            frame(context, &stack);
            if (stack.pos == 1 && v.type == SPORTH_FLOAT) {
                result[f] = v.fval;
                continue;
            }
            noteDivergence(pd, op, f);
            return;
        }
        return;
    }
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (int k = 0; k < depthBefore; ++k) {
            const Operand& operand = before[k];
            sporth_stack_val& v = stack.stack[k];
            v.fval = operand.value ? operand.value[f * operand.stride] : 0.0f;
            v.sval = operand.text;
            v.type = operand.text ? SPORTH_STRING : SPORTH_FLOAT;
        }
        stack.pos = depthBefore;
        if (frame != nullptr) frame(context, &stack);
        else use.func(&pd, &stack, &use.userData);
        bool same = stack.pos == depthAfter;
        for (int k = 0; same && k < depthAfter; ++k) same = stack.stack[k].type == SPORTH_FLOAT;
        if (same) {
            for (int k = 0; k < depthAfter; ++k) after[k][f] = stack.stack[k].fval;
            continue;
        }
        noteDivergence(pd, op, f);
        return;
    }
}

bool isBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(' || c == ')'; }

bool looksNumeric(std::string_view token) noexcept {
    std::size_t i = token[0] == '-' || token[0] == '+' ? 1 : 0;
    if (i == token.size()) return false;
    return (token[i] >= '0' && token[i] <= '9') || (token[i] == '.' && i + 1 < token.size());
}

class Parser {
public:
    Parser(plumber_data& pd, Program& program) : pd_(pd), program_(program) {}

    bool run() {
        const std::string_view text = program_.source;
        std::size_t i = 0;
        while (i < text.size()) {
            if (isBlank(text[i])) {
                advance(text, i, 1);
                continue;
            }
            Call call;
            call.line = line_;
            call.column = column_;
            if (text[i] == '"') {
                const auto close = text.find('"', i + 1);
                if (close == std::string_view::npos) {
                    call.word = text.substr(i, std::min<std::size_t>(text.size() - i, 16));
                    return fail(call, "the string is not closed");
                }
                call.word = text.substr(i, close + 1 - i);
                addString(call, text.substr(i + 1, close - i - 1));
                advance(text, i, close + 1 - i);
                continue;
            }
            std::size_t end = i;
            while (end < text.size() && !isBlank(text[end]) && text[end] != '"') ++end;
            call.word = text.substr(i, end - i);
            advance(text, i, end - i);
            if (!addToken(call)) return false;
        }
        return true;
    }

private:
    void advance(std::string_view text, std::size_t& i, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k, ++i) {
            if (text[i] == '\n') {
                ++line_;
                column_ = 1;
            } else {
                ++column_;
            }
        }
    }

    void addString(Call& call, std::string_view content) {
        program_.strings.emplace_back(content);
        call.text = program_.strings.back().c_str();
        call.run = &pushText;
        program_.calls.push_back(call);
        kinds_.push_back('s');
    }

    bool addToken(Call& call) {
        const std::string_view token = call.word;
        if (token[0] == '_' && token.size() > 1) {
            addString(call, token.substr(1));
            return true;
        }
        if (looksNumeric(token)) {
            float value = 0.0f;
            const char* first = token.data() + (token[0] == '+' ? 1 : 0);
            const auto [end, error] = std::from_chars(first, token.data() + token.size(), value);
            if (error == std::errc() && end == token.data() + token.size() && std::isfinite(value)) {
                call.value = value;
                call.run = &pushConstant;
                program_.calls.push_back(call);
                kinds_.push_back('f');
                return true;
            }
            if (error == std::errc::result_out_of_range) return fail(call, "the number is out of range");
        }
        const WordSpec* spec = findWord(token);
        WordFunction function = wordFunction(token);
        if (spec == nullptr || function == nullptr) {
            if (token == "inf" || token == "nan" || token == "-inf")
                return fail(call, "the number is not finite");
            return fail(call, "unknown word");
        }
        const auto inputs = wordInputs(*spec);
        if (kinds_.size() < inputs.size())
            return fail(call, "needs " + std::to_string(inputs.size()) + " arguments (" + std::string(spec->inputs) +
                                  "), finds " + std::to_string(kinds_.size()));
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            const char kind = kinds_[kinds_.size() - inputs.size() + k];
            const bool wantsString = inputs[k].ends_with('$');
            if (kind != '?' && (kind == 's') != wantsString)
                return fail(call, "argument \"" + std::string(inputs[k]) + "\" needs " +
                                      (wantsString ? "a string" : "a number"));
        }
        kinds_.resize(kinds_.size() - inputs.size());
        kinds_.insert(kinds_.end(), static_cast<std::size_t>(spec->outputs), '?');
        call.run = function;
        program_.calls.push_back(call);
        return true;
    }

    bool fail(const Call& call, const std::string& reason) {
        failCall(pd_, call, reason);
        return false;
    }

    plumber_data& pd_;
    Program& program_;
    std::vector<char> kinds_; // what each stack entry holds at this point: 'f', 's' or '?'
    std::uint32_t line_ = 1;
    std::uint32_t column_ = 1;
};

void releaseCalls(plumber_data& pd, Program& program, std::size_t count) {
    const int mode = pd.mode;
    pd.mode = PLUMBER_DESTROY;
    for (std::size_t i = 0; i < count; ++i) {
        Call& call = program.calls[i];
        if (call.release != nullptr) call.release(pd, call);
        call.release = nullptr;
        call.state = nullptr;
    }
    program.initialised = false;
    pd.mode = mode;
}

void destroyProgram(plumber_data& pd) {
    if (!pd.program) return;
    releaseCalls(pd, *pd.program, pd.program->calls.size());
    pd.program.reset();
}

std::unique_ptr<Program> parseProgram(plumber_data& pd, const char* text) {
    auto program = std::make_unique<Program>();
    program->source = text;
    Parser parser(pd, *program);
    if (!parser.run()) return nullptr;
    return program;
}

// ---- compiling for the frame ----

// Builds `program.compiled` from the initialised calls; leaves it unusable when a call has no
// compiled form or the stack cannot be followed (the calls then run one by one), and marks
// whether it may run a block step by step.
class Compiler {
public:
    Compiler(plumber_data& pd, Program& program) : pd_(pd), program_(program), out_(program.compiled) {}

    void run() {
        out_ = Compiled{};
        // Every value a step leaves gets a place of its own (a block's worth): at most two
        // per call and a full stack per function call.
        std::size_t capacity = 1;
        for (const Call& call : program_.calls) capacity += isFunction(call) ? SPORTH_STACK_SIZE : 2;
        out_.places = std::make_unique<SPFLOAT[]>(capacity * kBlockFrames);
        capacity_ = capacity;
        notePlainWrites();
        for (std::size_t i = 0; i < program_.calls.size(); ++i)
            if (!compile(i)) {
                out_.ops.clear();
                out_.sites.clear();
                return;
            }
        out_.results = stack_;
        for (std::uint32_t k = 0; k < out_.results.size(); ++k)
            if (out_.results[k].input >= 0) out_.resultInputs.emplace_back(k, static_cast<std::uint32_t>(out_.results[k].input));
        pairSteps();
        // Each op keeps the address of its site: the site list no longer grows.
        for (Op& op : out_.ops)
            if (op.run == &functionStep) op.state = &out_.sites[reinterpret_cast<std::uintptr_t>(op.state)];
        for (const FunctionSite& site : out_.sites)
            for (const Operand& operand : site.before) blocks_ = blocks_ && operand.input < 0;
        // With a function, a block may run step by step only while nothing the function could
        // leave the compiled form before reads a value another step wrote in the same frame.
        if (!out_.sites.empty() && (wroteTable_ || readWrittenRegister_)) blocks_ = false;
        if (wroteTable_ && readsTables_) blocks_ = false;
        out_.count = out_.ops.size();
        out_.usable = true;
        out_.blocks = blocks_;
    }

private:
    static bool isWord(const Call& call) { return call.run != &pushConstant && call.run != &pushText; }

    static bool isFunction(const Call& call) {
        const WordForm* form = isWord(call) ? wordForm(call.word) : nullptr;
        return form != nullptr && form->kind == FormKind::function;
    }

    // Registers some "pset" may write, and table slots some "tset" may write: a read of one of
    // them before its write in the frame is a step (and no block runs step by step).
    void notePlainWrites() {
        for (std::size_t i = 0; i < program_.calls.size(); ++i) {
            const Call& call = program_.calls[i];
            if (!isWord(call)) continue;
            const WordForm* form = wordForm(call.word);
            if (!form) {
                if (call.word == "osc" || call.word == "oscmorph4") readsTables_ = true;
                continue;
            }
            if (form->kind == FormKind::writeRegister) {
                const Call* index = i > 0 ? &program_.calls[i - 1] : nullptr;
                if (index && index->run == &pushConstant) writtenRegisters_ |= registerBit(index->value);
                else writtenRegisters_ = ~0u;
            } else if (form->kind == FormKind::writeTable) {
                wroteTable_ = true;
                // The index is the value below the table's name.
                const Call* index = i > 1 ? &program_.calls[i - 2] : nullptr;
                auto* table = static_cast<sp_ftbl*>(call.state);
                if (index && index->run == &pushConstant && program_.calls[i - 1].run == &pushText && table &&
                    index->value >= 0.0f && index->value < static_cast<SPFLOAT>(table->size))
                    writtenSlots_.push_back(&table->tbl[static_cast<std::size_t>(index->value)]);
                else if (table)
                    writtenTables_.push_back(table);
            }
        }
    }

    static std::uint32_t registerBit(SPFLOAT index) {
        return index >= 0.0f && index < SPORTH_REGISTER_COUNT ? 1u << static_cast<int>(index) : 0u;
    }

    SPFLOAT* place() { return used_ < capacity_ ? &out_.places[used_++ * kBlockFrames] : nullptr; }

    bool push(Operand operand) {
        if (stack_.size() >= SPORTH_STACK_SIZE || (operand.value == nullptr && operand.text == nullptr)) return false;
        stack_.push_back(operand);
        return true;
    }
    bool pushConstantValue(const SPFLOAT* value) { return push(Operand{value, nullptr, true, 0, -1}); }
    bool pushPlace(SPFLOAT* value) { return push(Operand{value, nullptr, false, 1, -1}); }

    // Takes the top `count` operands (bottom first) into `taken`.
    bool take(std::size_t count, std::vector<Operand>& taken) {
        if (stack_.size() < count) return false;
        taken.assign(stack_.end() - static_cast<std::ptrdiff_t>(count), stack_.end());
        stack_.resize(stack_.size() - count);
        return true;
    }

    bool compile(std::size_t i) {
        Call& call = program_.calls[i];
        if (call.run == &pushConstant) return pushConstantValue(&call.value);
        if (call.run == &pushText) return push(Operand{nullptr, call.text, false, 0, -1});
        const WordSpec* spec = findWord(call.word);
        if (!spec) return false;
        const auto inputs = wordInputs(*spec);
        std::vector<Operand> args;
        if (!take(inputs.size(), args)) return false;
        std::vector<Operand> numbers;
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            const bool wantsString = inputs[k].ends_with('$');
            if (wantsString != (args[k].text != nullptr)) return false;
            if (!wantsString) numbers.push_back(args[k]);
        }
        const WordForm* form = wordForm(call.word);
        if (!form) return step(call, call.compute, call.computeBlock, numbers, spec->outputs);
        switch (form->kind) {
        case FormKind::step: {
            // A pure step of inputs that hold all block holds all block too: over a block it
            // runs for one frame.
            Op op = bound(call, form->run, form->runBlock, numbers);
            op.uniform = std::all_of(numbers.begin(), numbers.end(),
                                     [](const Operand& n) { return n.stride == 0 && n.input < 0; });
            return spec->outputs <= 2 && numbers.size() <= std::size(op.in) && emit(op, spec->outputs);
        }
        case FormKind::dup:
            return push(args[0]) && push(args[0]);
        case FormKind::swap:
            return push(args[1]) && push(args[0]);
        case FormKind::drop:
            return true;
        case FormKind::rot:
            return push(args[1]) && push(args[2]) && push(args[0]);
        case FormKind::readRegister:
            return readRegister(call, *form, numbers);
        case FormKind::writeRegister:
            return writeRegister(call, *form, numbers);
        case FormKind::readTable:
        case FormKind::writeTable:
            return tableWord(call, *form, numbers);
        case FormKind::function:
            return function(i);
        case FormKind::initOnly:
            return true;
        }
        return false;
    }

    bool readRegister(Call& call, const WordForm& form, const std::vector<Operand>& numbers) {
        if (!numbers[0].constant) {
            blocks_ = false;
            return step(call, form.run, nullptr, numbers, 1);
        }
        const SPFLOAT index = *numbers[0].value;
        if (!(index >= 0.0f && index < SPORTH_REGISTER_COUNT)) return pushConstantValue(&kZero);
        const int r = static_cast<int>(index);
        // What a write earlier in the frame left is read where it was written from.
        if (registerForwards_[r].value) {
            readWrittenRegister_ = true;
            return push(registerForwards_[r]);
        }
        // A register nothing in the program writes holds its value all frame: read it in
        // place (registers 14 and up may be frame inputs).
        if ((writtenRegisters_ & (1u << r)) == 0)
            return push(Operand{&pd_.p[r], nullptr, false, 0, r >= 14 ? r - 14 : -1});
        blocks_ = false;
        readWrittenRegister_ = true;
        Op op = bound(call, form.runFixed, nullptr, numbers);
        op.index = r;
        return emit(op, 1);
    }

    bool writeRegister(Call& call, const WordForm& form, const std::vector<Operand>& numbers) {
        if (!numbers[1].constant) {
            blocks_ = false;
            for (Operand& forward : registerForwards_) forward = Operand{};
            return step(call, form.run, nullptr, numbers, 0);
        }
        const SPFLOAT index = *numbers[1].value;
        if (!(index >= 0.0f && index < SPORTH_REGISTER_COUNT)) return true; // writes nothing
        Op op = bound(call, form.runFixed, form.runBlock, numbers);
        op.index = static_cast<int>(index);
        registerForwards_[op.index] = numbers[0];
        return emit(op, 0);
    }

    bool tableWord(Call& call, const WordForm& form, const std::vector<Operand>& numbers) {
        auto* table = static_cast<sp_ftbl*>(call.state);
        if (!table) return false;
        const bool reads = form.kind == FormKind::readTable;
        const Operand& index = numbers[reads ? 0 : 1];
        if (!index.constant) {
            blocks_ = false;
            tableForwards_.clear();
            Op op = bound(call, form.run, nullptr, numbers);
            op.state = table;
            return emit(op, reads ? 1 : 0);
        }
        const SPFLOAT at = *index.value;
        SPFLOAT* slot =
            at >= 0.0f && at < static_cast<SPFLOAT>(table->size) ? &table->tbl[static_cast<std::size_t>(at)] : nullptr;
        if (!slot) return reads ? pushConstantValue(&kZero) : true;
        if (!reads) {
            std::erase_if(tableForwards_, [slot](const auto& entry) { return entry.first == slot; });
            tableForwards_.emplace_back(slot, numbers[0]);
            Op op = bound(call, form.runFixed, form.runBlock, numbers);
            op.state = slot;
            return emit(op, 0);
        }
        // What a write earlier in the frame left in the slot is read where it was written from.
        for (const auto& [written, operand] : tableForwards_)
            if (written == slot) return push(operand);
        const bool written = std::find(writtenSlots_.begin(), writtenSlots_.end(), slot) != writtenSlots_.end() ||
                             std::find(writtenTables_.begin(), writtenTables_.end(), table) != writtenTables_.end();
        if (!written) return push(Operand{slot, nullptr, false, 0, -1}); // the slot holds all block
        blocks_ = false;
        Op op = bound(call, form.runFixed, nullptr, numbers);
        op.state = slot;
        return emit(op, 1);
    }

    Op bound(Call& call, OpFunction run, BlockFunction runBlock, const std::vector<Operand>& numbers) {
        Op op;
        op.run = run;
        op.runBlock = runBlock;
        op.state = call.state;
        op.sp = pd_.sp;
        op.pd = &pd_;
        for (std::size_t k = 0; k < numbers.size() && k < std::size(op.in); ++k) {
            op.in[k] = numbers[k].value;
            op.stride[k] = numbers[k].stride;
            if (numbers[k].input >= 0)
                out_.inputReads.push_back({static_cast<std::uint32_t>(out_.ops.size()), static_cast<std::uint32_t>(k),
                                           static_cast<std::uint32_t>(numbers[k].input)});
        }
        return op;
    }

    bool step(Call& call, OpFunction run, BlockFunction runBlock, const std::vector<Operand>& numbers, int outputs) {
        if (!run || numbers.size() > std::size(Op{}.in) || outputs > 2) return false;
        Op op = bound(call, run, runBlock, numbers);
        if (runBlock == call.computeBlock) op.runPair = call.computePairBlock;
        return emit(op, outputs);
    }

    bool emit(Op op, int outputs) {
        if (!op.runBlock) blocks_ = false;
        for (int k = 0; k < outputs; ++k) {
            op.out[k] = place();
            if (!op.out[k] || !push(Operand{op.out[k], nullptr, false, static_cast<std::uint8_t>(op.uniform ? 0 : 1), -1}))
                return false;
        }
        out_.ops.push_back(op);
        return true;
    }

    // A function is handed the stack as it stands and leaves what it left at initialisation.
    bool function(std::size_t i) {
        Call& call = program_.calls[i];
        if (!call.state || i >= program_.functionEffects.size()) return false;
        const auto [before, after] = program_.functionEffects[i];
        if (before != static_cast<int>(stack_.size()) + 1 || after < 0 || after > SPORTH_STACK_SIZE) return false;
        FunctionSite site;
        site.call = &call;
        site.next = i + 1;
        site.before = stack_;
        stack_.clear();
        for (int k = 0; k < after; ++k) {
            SPFLOAT* at = place();
            if (!at || !pushPlace(at)) return false;
            site.after.push_back(at);
        }
        site.blocks = blockEntryFits(*static_cast<const FunctionUse*>(call.state), site);
        tableForwards_.clear();
        for (Operand& forward : registerForwards_) forward = Operand{};
        Op op;
        op.run = &functionStep;
        op.runBlock = &functionBlock;
        op.pd = &pd_;
        op.state = reinterpret_cast<void*>(static_cast<std::uintptr_t>(out_.sites.size()));
        out_.sites.push_back(std::move(site));
        out_.ops.push_back(op);
        return true;
    }

    // Whether the block entry `use` bound applies at `site`: numbers for all it takes, numbers
    // below them (which it leaves as they are), and the count it leaves.
    static bool blockEntryFits(const FunctionUse& use, const FunctionSite& site) {
        const auto depth = static_cast<int>(site.before.size());
        if (use.block == nullptr || use.takes > depth) return false;
        if (static_cast<int>(site.after.size()) != depth - use.takes + use.leaves) return false;
        for (const Operand& operand : site.before)
            if (operand.text != nullptr || operand.value == nullptr) return false;
        return true;
    }

    // Partners each module step with the next step of the same word that reads nothing the
    // steps from it up to that one write, within the run of steps no function breaks.
    void pairSteps() {
        std::vector<Op>& ops = out_.ops;
        for (std::size_t i = 0; i < ops.size(); ++i) {
            if (!ops[i].runPair || ops[i].runBlock == &partneredBlock) continue;
            for (std::size_t j = i + 1; j < ops.size() && ops[j].run != &functionStep; ++j) {
                if (ops[j].runPair != ops[i].runPair || ops[j].runBlock == &partneredBlock ||
                    readsOutputs(ops[j], i, j))
                    continue;
                ops[i].partner = &ops[j];
                ops[i].runBlock = ops[i].runPair;
                ops[j].runBlock = &partneredBlock;
                break;
            }
        }
    }

    // Whether `op` reads a value one of the steps [first, last) writes.
    bool readsOutputs(const Op& op, std::size_t first, std::size_t last) const {
        for (const SPFLOAT* input : op.in)
            for (std::size_t m = first; input && m < last; ++m)
                for (const SPFLOAT* output : out_.ops[m].out)
                    if (output && input == output) return true;
        return false;
    }

    static constexpr SPFLOAT kZero = 0.0f;

    plumber_data& pd_;
    Program& program_;
    Compiled& out_;
    std::vector<Operand> stack_;
    std::vector<std::pair<SPFLOAT*, Operand>> tableForwards_; // slots written this frame and the value written
    Operand registerForwards_[SPORTH_REGISTER_COUNT];        // registers written this frame and the value written
    std::vector<SPFLOAT*> writtenSlots_;
    std::vector<sp_ftbl*> writtenTables_; // tables written at a computed index
    std::uint32_t writtenRegisters_ = 0;
    bool wroteTable_ = false;
    bool readsTables_ = false;
    bool readWrittenRegister_ = false;
    bool blocks_ = true;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

int initialise(plumber_data& pd) {
    Program& program = *pd.program;
    if (program.initialised) releaseCalls(pd, program, program.calls.size());
    program.tables.clear();
    program.ownedTables.clear();
    program.compiled = Compiled{};
    program.functionEffects.assign(program.calls.size(), {0, 0});
    pd.mode = PLUMBER_INIT;
    pd.sporth.pos = 0;
    pd.lastError.clear();
    for (std::size_t i = 0; i < program.calls.size(); ++i) {
        Call& call = program.calls[i];
        const int before = pd.sporth.pos;
        if (call.run(pd, call) != PLUMBER_OK) {
            if (pd.lastError.empty()) failCall(pd, call, "initialisation failed");
            releaseCalls(pd, program, i + 1);
            return PLUMBER_NOTOK;
        }
        program.functionEffects[i] = {before, pd.sporth.pos};
    }
    program.initialised = true;
    Compiler(pd, program).run();
    pd.mode = PLUMBER_COMPUTE;
    return PLUMBER_OK;
}

} // namespace

// ---- the plumber ----

void platform::sporth::partneredBlock(Op&, std::uint32_t) noexcept {}

plumber_data::plumber_data() = default;

plumber_data::~plumber_data() { destroyProgram(*this); }

int plumber_register(plumber_data* pd) {
    if (pd == nullptr) return PLUMBER_NOTOK;
    destroyProgram(*pd);
    pd->functions.clear();
    pd->mode = PLUMBER_CREATE;
    pd->lastError.clear();
    return PLUMBER_OK;
}

int plumber_init(plumber_data* pd) {
    if (pd == nullptr) return PLUMBER_NOTOK;
    pd->sporth = sporth_stack{};
    for (SPFLOAT& r : pd->p) r = 0.0f;
    pd->writtenRegisters = 0;
    return PLUMBER_OK;
}

int plumber_ftmap_add_function(plumber_data* pd, const char* name, plumber_dyn_func func, void* ud) {
    if (pd == nullptr || name == nullptr || func == nullptr) return PLUMBER_NOTOK;
    pd->functions.insert_or_assign(std::string(name), Function{func, ud});
    return PLUMBER_OK;
}

int plumber_bind_block(plumber_data* pd, plumber_block_func block, void* context, int takes, int leaves) {
    if (pd == nullptr || block == nullptr || pd->mode != PLUMBER_INIT || takes < 0 || leaves < 0 ||
        takes > SPORTH_STACK_SIZE || leaves > SPORTH_STACK_SIZE)
        return PLUMBER_NOTOK;
    pd->boundBlock = block;
    pd->boundBlockContext = context;
    pd->boundBlockTakes = takes;
    pd->boundBlockLeaves = leaves;
    return PLUMBER_OK;
}

int plumber_bind_frame(plumber_data* pd, plumber_frame_func frame, void* context) {
    if (pd == nullptr || frame == nullptr || pd->mode != PLUMBER_INIT) return PLUMBER_NOTOK;
    pd->boundFrame = frame;
    pd->boundFrameContext = context;
    return PLUMBER_OK;
}

int plumber_parse_string(plumber_data* pd, const char* text) {
    if (pd == nullptr || text == nullptr) return PLUMBER_NOTOK;
    pd->lastError.clear();
    auto program = parseProgram(*pd, text);
    if (!program) return PLUMBER_NOTOK;
    destroyProgram(*pd);
    pd->program = std::move(program);
    return PLUMBER_OK;
}

int plumber_compute(plumber_data* pd, int mode) {
    if (pd == nullptr || !pd->program) return PLUMBER_NOTOK;
    if (mode == PLUMBER_COMPUTE) {
        Program& program = *pd->program;
        if (!program.initialised) return PLUMBER_NOTOK;
        pd->mode = PLUMBER_COMPUTE;
        pd->sporth.pos = 0;
        Compiled& compiled = program.compiled;
        if (!compiled.usable) {
            runCalls(*pd, program, 0);
            return PLUMBER_OK;
        }
        // `count` is read at each step: a function that leaves the compiled form sets it to 0.
        for (std::size_t i = 0; i < compiled.count; ++i) compiled.ops[i].run(compiled.ops[i]);
        if (!compiled.usable) return PLUMBER_OK;
        layOut(pd->sporth, compiled.results, 0);
        return PLUMBER_OK;
    }
    if (mode == PLUMBER_INIT) return initialise(*pd);
    return PLUMBER_NOTOK;
}

namespace {

// Frames one by one, as a caller of mode 2 would run them.
void computeFramesSingly(plumber_data& pd, std::uint32_t first, std::uint32_t frames, const SPFLOAT* const* inputs,
                         int inputCount, SPFLOAT* const* outputs, int channels) noexcept {
    for (std::uint32_t f = first; f < frames; ++f) {
        for (int c = 0; c < inputCount; ++c) pd.p[14 + c] = inputs[c][f];
        plumber_compute(&pd, PLUMBER_COMPUTE);
        for (int c = 0; c < channels; ++c) outputs[c][f] = sporth_stack_pop_float(&pd.sporth);
    }
}

// The outputs of frames [from, to) of a block starting at `start`, from the compiled results.
void takeResults(plumber_data& pd, const Compiled& compiled, const SPFLOAT* const* inputs, int inputCount,
                 std::uint32_t start, std::uint32_t from, std::uint32_t to, SPFLOAT* const* outputs, int channels) noexcept {
    const int depth = static_cast<int>(compiled.results.size());
    for (int c = 0; c < channels; ++c) {
        const int k = depth - 1 - c;
        SPFLOAT* out = outputs[c] + start;
        if (k < 0 || compiled.results[static_cast<std::size_t>(k)].text) {
            for (std::uint32_t f = from; f < to; ++f) out[f] = 0.0f;
            pd.sporth.error += to - from;
            continue;
        }
        const Operand& result = compiled.results[static_cast<std::size_t>(k)];
        const SPFLOAT* value = result.value;
        std::uint32_t stride = result.stride;
        if (result.input >= 0) {
            if (result.input < inputCount) {
                value = inputs[result.input] + start;
                stride = 1;
            }
        }
        if (stride == 0) std::fill(out + from, out + to, value[0]);
        else std::copy(value + from, value + to, out + from);
    }
}

} // namespace

int plumber_compute_frames(plumber_data* pd, std::uint32_t frames, const SPFLOAT* const* inputs, int inputCount,
                           SPFLOAT* const* outputs, int channels) {
    if (pd == nullptr || !pd->program || !pd->program->initialised) return PLUMBER_NOTOK;
    Program& program = *pd->program;
    Compiled& compiled = program.compiled;
    pd->mode = PLUMBER_COMPUTE;
    inputCount = std::clamp(inputCount, 0, 2);
    std::uint32_t start = 0;
    for (; start < frames && compiled.usable && compiled.blocks; start += kBlockFrames) {
        const std::uint32_t count = std::min(kBlockFrames, frames - start);
        for (const auto& [op, k, input] : compiled.inputReads) {
            Op& step = compiled.ops[op];
            const bool given = static_cast<int>(input) < inputCount;
            step.in[k] = given ? inputs[input] + start : &pd->p[14 + input];
            step.stride[k] = given ? 1 : 0;
        }
        for (std::size_t i = 0; i < compiled.count; ++i)
            compiled.ops[i].runBlock(compiled.ops[i], compiled.ops[i].uniform ? 1 : count);
        if (!compiled.divergedInBlock) {
            takeResults(*pd, compiled, inputs, inputCount, start, 0, count, outputs, channels);
            continue;
        }
        // A function left another count at frame `diverged`: the steps after it finish the
        // frames before, and the frames from there on run call by call from the function on.
        compiled.divergedInBlock = false;
        const auto at = static_cast<std::uint32_t>(compiled.diverged);
        const std::size_t functionStepIndex = compiled.divergedStep;
        if (at > 0) {
            for (std::size_t i = functionStepIndex + 1; i < compiled.ops.size(); ++i)
                compiled.ops[i].runBlock(compiled.ops[i], compiled.ops[i].uniform ? 1 : at);
            takeResults(*pd, compiled, inputs, inputCount, start, 0, at, outputs, channels);
        }
        auto& site = *static_cast<FunctionSite*>(compiled.ops[functionStepIndex].state);
        for (std::uint32_t f = at; f < count; ++f) {
            for (int c = 0; c < inputCount; ++c) pd->p[14 + c] = inputs[c][start + f];
            if (f > at) {
                layOut(pd->sporth, site.before, f);
                callFunctionFrame(*pd, *site.call);
            }
            runCalls(*pd, program, site.next);
            for (int c = 0; c < channels; ++c) outputs[c][start + f] = sporth_stack_pop_float(&pd->sporth);
        }
        start += kBlockFrames;
        break;
    }
    computeFramesSingly(*pd, std::min(start, frames), frames, inputs, inputCount, outputs, channels);
    return PLUMBER_OK;
}

bool plumber_computes_blocks(const plumber_data* pd) noexcept {
    return pd != nullptr && pd->program && pd->program->initialised && pd->program->compiled.usable &&
           pd->program->compiled.blocks;
}

int plumber_recompile_string_v2(plumber_data* pd, const char* text, void* ud,
                                int (*callback)(plumber_data* pd, void* ud)) {
    if (pd == nullptr || text == nullptr) return PLUMBER_NOTOK;
    pd->functions.clear();
    if (callback != nullptr && callback(pd, ud) != PLUMBER_OK) return PLUMBER_NOTOK;
    pd->lastError.clear();
    auto program = parseProgram(*pd, text);
    if (!program) return PLUMBER_NOTOK;
    std::unique_ptr<Program> previous = std::move(pd->program);
    pd->program = std::move(program);
    if (initialise(*pd) != PLUMBER_OK) {
        pd->program = std::move(previous);
        return PLUMBER_NOTOK;
    }
    if (previous) {
        std::swap(pd->program, previous);
        destroyProgram(*pd);
        pd->program = std::move(previous);
    }
    return PLUMBER_OK;
}

int plumber_clean(plumber_data* pd) {
    if (pd == nullptr) return PLUMBER_NOTOK;
    destroyProgram(*pd);
    return PLUMBER_OK;
}
