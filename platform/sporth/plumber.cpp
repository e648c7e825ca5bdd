#include "platform/sporth/SporthProgram.hpp"
#include "platform/sporth/SporthWords.hpp"

#include <charconv>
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

int initialise(plumber_data& pd) {
    Program& program = *pd.program;
    if (program.initialised) releaseCalls(pd, program, program.calls.size());
    program.tables.clear();
    program.ownedTables.clear();
    pd.mode = PLUMBER_INIT;
    pd.sporth.pos = 0;
    pd.lastError.clear();
    for (std::size_t i = 0; i < program.calls.size(); ++i) {
        Call& call = program.calls[i];
        if (call.run(pd, call) != PLUMBER_OK) {
            if (pd.lastError.empty()) failCall(pd, call, "initialisation failed");
            releaseCalls(pd, program, i + 1);
            return PLUMBER_NOTOK;
        }
    }
    program.initialised = true;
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
        for (Call& call : program.calls) call.run(*pd, call);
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
