#include "platform/sporth/SporthProgram.hpp"
#include "platform/sporth/SporthWords.hpp"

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

// A function of the "fe" map in a compiled frame: the stack it is handed is laid out on the
// plumber's stack, and what it leaves is taken back to fixed places. A function that leaves
// another count (or a string) than at initialisation ends the compiled form: the rest of the
// frame runs call by call, and so does every later frame.
void functionStep(Op& op) noexcept {
    auto& site = *static_cast<FunctionSite*>(op.state);
    plumber_data& pd = *op.pd;
    sporth_stack& stack = pd.sporth;
    stack.pos = 0;
    for (const Operand& operand : site.before) {
        sporth_stack_val& v = stack.stack[stack.pos++];
        v.fval = operand.value ? *operand.value : 0.0f;
        v.sval = operand.text;
        v.type = operand.text ? SPORTH_STRING : SPORTH_FLOAT;
    }
    callFunction(pd, *site.call);
    bool same = stack.pos == static_cast<int>(site.after.size());
    for (int k = 0; same && k < stack.pos; ++k) same = stack.stack[k].type == SPORTH_FLOAT;
    if (!same) {
        Compiled& compiled = pd.program->compiled;
        compiled.count = 0;
        compiled.usable = false;
        runCalls(pd, *pd.program, site.next);
        return;
    }
    for (int k = 0; k < stack.pos; ++k) *site.after[k] = stack.stack[k].fval;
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
// compiled form or the stack cannot be followed (the calls then run one by one).
class Compiler {
public:
    Compiler(plumber_data& pd, Program& program) : pd_(pd), program_(program), out_(program.compiled) {}

    void run() {
        out_ = Compiled{};
        // Every value a step leaves gets a place of its own: at most two per call and a full
        // stack per function call.
        std::size_t capacity = 1;
        for (const Call& call : program_.calls) capacity += isFunction(call) ? SPORTH_STACK_SIZE : 2;
        out_.places = std::make_unique<SPFLOAT[]>(capacity);
        capacity_ = capacity;
        noteRegisterWrites();
        for (std::size_t i = 0; i < program_.calls.size(); ++i)
            if (!compile(i)) {
                out_.ops.clear();
                out_.sites.clear();
                return;
            }
        out_.results = stack_;
        // Each op keeps the address of its site: the site list no longer grows.
        for (Op& op : out_.ops)
            if (op.run == &functionStep) op.state = &out_.sites[reinterpret_cast<std::uintptr_t>(op.state)];
        out_.count = out_.ops.size();
        out_.usable = true;
    }

private:
    static bool isFunction(const Call& call) {
        const WordForm* form = call.run == &pushConstant || call.run == &pushText ? nullptr : wordForm(call.word);
        return form != nullptr && form->kind == FormKind::function;
    }

    // Registers some "pset" may write: a read of one of them is a step, of any other a place.
    void noteRegisterWrites() {
        for (std::size_t i = 0; i < program_.calls.size(); ++i) {
            const Call& call = program_.calls[i];
            if (call.run == &pushConstant || call.run == &pushText) continue;
            const WordForm* form = wordForm(call.word);
            if (!form || form->kind != FormKind::writeRegister) continue;
            const Call* index = i > 0 ? &program_.calls[i - 1] : nullptr;
            if (index && index->run == &pushConstant) writtenRegisters_ |= registerBit(index->value);
            else writtenRegisters_ = ~0u;
        }
    }

    static std::uint32_t registerBit(SPFLOAT index) {
        return index >= 0.0f && index < SPORTH_REGISTER_COUNT ? 1u << static_cast<int>(index) : 0u;
    }

    SPFLOAT* place() { return used_ < capacity_ ? &out_.places[used_++] : nullptr; }

    bool pushValue(const SPFLOAT* value, bool constant = false) {
        if (stack_.size() >= SPORTH_STACK_SIZE || value == nullptr) return false;
        stack_.push_back(Operand{value, nullptr, constant});
        return true;
    }

    // Takes the top `count` operands (bottom first) into `taken`; numbers and strings as `kinds` says.
    bool take(std::size_t count, std::vector<Operand>& taken) {
        if (stack_.size() < count) return false;
        taken.assign(stack_.end() - static_cast<std::ptrdiff_t>(count), stack_.end());
        stack_.resize(stack_.size() - count);
        return true;
    }

    bool compile(std::size_t i) {
        Call& call = program_.calls[i];
        if (call.run == &pushConstant) return pushValue(&call.value, true);
        if (call.run == &pushText) {
            if (stack_.size() >= SPORTH_STACK_SIZE) return false;
            stack_.push_back(Operand{nullptr, call.text, false});
            return true;
        }
        const WordSpec* spec = findWord(call.word);
        if (!spec) return false;
        const auto inputs = wordInputs(*spec);
        std::vector<Operand> args;
        if (!take(inputs.size(), args)) return false;
        std::vector<const SPFLOAT*> numbers;
        std::vector<const char*> strings;
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            const bool wantsString = inputs[k].ends_with('$');
            if (wantsString != (args[k].text != nullptr)) return false;
            if (wantsString) strings.push_back(args[k].text);
            else numbers.push_back(args[k].value);
        }
        const WordForm* form = wordForm(call.word);
        if (!form) return step(call, call.compute, numbers, spec->outputs);
        switch (form->kind) {
        case FormKind::step:
            return step(call, form->run, numbers, spec->outputs);
        case FormKind::dup:
            stack_.push_back(args[0]);
            stack_.push_back(args[0]);
            return stack_.size() <= SPORTH_STACK_SIZE;
        case FormKind::swap:
            stack_.push_back(args[1]);
            stack_.push_back(args[0]);
            return true;
        case FormKind::drop:
            return true;
        case FormKind::rot:
            stack_.push_back(args[1]);
            stack_.push_back(args[2]);
            stack_.push_back(args[0]);
            return true;
        case FormKind::readRegister: {
            if (args[0].constant) {
                const SPFLOAT index = *args[0].value;
                if (!(index >= 0.0f && index < SPORTH_REGISTER_COUNT)) return pushValue(&kZero, true);
                const int r = static_cast<int>(index);
                // A register nothing in the program writes holds its value all frame: read it in place.
                if ((writtenRegisters_ & (1u << r)) == 0) return pushValue(&pd_.p[r]);
                Op op = bound(call, form->runFixed, numbers);
                op.index = r;
                return emit(op, 1);
            }
            return step(call, form->run, numbers, 1);
        }
        case FormKind::writeRegister: {
            if (args[1].constant) {
                const SPFLOAT index = *args[1].value;
                if (!(index >= 0.0f && index < SPORTH_REGISTER_COUNT)) return true; // writes nothing
                Op op = bound(call, form->runFixed, numbers);
                op.index = static_cast<int>(index);
                return emit(op, 0);
            }
            return step(call, form->run, numbers, 0);
        }
        case FormKind::readTable:
        case FormKind::writeTable: {
            auto* table = static_cast<sp_ftbl*>(call.state);
            if (!table) return false;
            const bool reads = form->kind == FormKind::readTable;
            const Operand& index = args[reads ? 0 : 1];
            if (!index.constant) {
                forwarded_.clear();
                Op op = bound(call, form->run, numbers);
                op.state = table;
                return emit(op, reads ? 1 : 0);
            }
            const SPFLOAT at = *index.value;
            SPFLOAT* slot = at >= 0.0f && at < static_cast<SPFLOAT>(table->size) ? &table->tbl[static_cast<std::size_t>(at)]
                                                                              : nullptr;
            if (!slot) return reads ? pushValue(&kZero, true) : true;
            if (reads) {
                // What a write earlier in the frame left in the slot is read where it was written from.
                for (const auto& [written, operand] : forwarded_)
                    if (written == slot) {
                        stack_.push_back(operand);
                        return true;
                    }
                Op op = bound(call, form->runFixed, numbers);
                op.state = slot;
                return emit(op, 1);
            }
            std::erase_if(forwarded_, [slot](const auto& entry) { return entry.first == slot; });
            forwarded_.emplace_back(slot, args[0]);
            Op op = bound(call, form->runFixed, numbers);
            op.state = slot;
            return emit(op, 0);
        }
        case FormKind::function:
            return function(i);
        case FormKind::initOnly:
            return true;
        }
        return false;
    }

    Op bound(Call& call, OpFunction run, const std::vector<const SPFLOAT*>& numbers) {
        Op op;
        op.run = run;
        op.state = call.state;
        op.sp = pd_.sp;
        op.pd = &pd_;
        for (std::size_t k = 0; k < numbers.size() && k < std::size(op.in); ++k) op.in[k] = numbers[k];
        return op;
    }

    bool step(Call& call, OpFunction run, const std::vector<const SPFLOAT*>& numbers, int outputs) {
        if (!run || numbers.size() > std::size(Op{}.in) || outputs > 2) return false;
        return emit(bound(call, run, numbers), outputs);
    }

    bool emit(Op op, int outputs) {
        for (int k = 0; k < outputs; ++k) {
            op.out[k] = place();
            if (!pushValue(op.out[k])) return false;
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
            if (!pushValue(at)) return false;
            site.after.push_back(at);
        }
        forwarded_.clear();
        Op op;
        op.run = &functionStep;
        op.pd = &pd_;
        op.state = reinterpret_cast<void*>(static_cast<std::uintptr_t>(out_.sites.size()));
        out_.sites.push_back(std::move(site));
        out_.ops.push_back(op);
        return true;
    }

    static constexpr SPFLOAT kZero = 0.0f;

    plumber_data& pd_;
    Program& program_;
    Compiled& out_;
    std::vector<Operand> stack_;
    std::vector<std::pair<SPFLOAT*, Operand>> forwarded_; // table slots written this frame and the value written
    std::uint32_t writtenRegisters_ = 0;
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
        sporth_stack& stack = pd->sporth;
        stack.pos = static_cast<int>(compiled.results.size());
        for (std::size_t k = 0; k < compiled.results.size(); ++k) {
            const Operand& result = compiled.results[k];
            sporth_stack_val& v = stack.stack[k];
            v.fval = result.value ? *result.value : 0.0f;
            v.sval = result.text;
            v.type = result.text ? SPORTH_STRING : SPORTH_FLOAT;
        }
        return PLUMBER_OK;
    }
    if (mode == PLUMBER_INIT) return initialise(*pd);
    return PLUMBER_NOTOK;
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
