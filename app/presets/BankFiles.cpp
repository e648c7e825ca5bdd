/*
 * Stores preset banks as JSON files and reads them back, from the user's shared container and from
 * the factory bundle. A bank's name decides its file name, so saving under the same name reaches
 * the same file. loadSavedBanks records the files it could not read or decode, and saveBank
 * consults that record to move such a file aside before writing to its path; this step therefore
 * depends on a listing having run earlier in the same process. Files for sharing use the same
 * naming, in the cache folder.
 */
#include "app/presets/BankFiles.hpp"

#include "app/presets/AssetsBundle.hpp"
#include "app/presets/PresetsDiagnostics.hpp"
#include "platform/foundation/BuildSettings.hpp"
#include "platform/foundation/FilePersistence.hpp"

#include <md5.h>

#include <algorithm>
#include <chrono>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr const char* kBankSuffix = ".pixtorn.bank.json";
constexpr const char* kPresetSuffix = ".pixtorn.preset.json";
constexpr const char* kBanksFolder = "PresetBanks";
// The longest file name the file systems take, in bytes.
constexpr std::size_t kMaxFileNameBytes = 255;

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The 16 digest bytes become 32 lower-case hex digits, high half first, so 0xAF gives "af".
// fileNameFor uses them to tell shortened names apart.
std::string digestOf(const std::string& text) {
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::uint8_t digest[MD5_DIGEST_LENGTH];
    MD5Final(digest, &context);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const auto byte : digest) {
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
    }
    return out;
}

// Files that did not decode at the last listing, by full path.
std::set<fs::path>& undecodableFiles() {
    // Lives as long as the process and has no lock, so listing, saving and moving aside must not
    // overlap on different threads. Keys are lexically normal paths; a lookup in another form
    // would miss.
    static std::set<fs::path> files;
    return files;
}

std::optional<fs::path> container() {
    const auto path = FileConstants::sharedContainerPath();
    if (!path) return std::nullopt;
    return fs::path(*path);
}

bool isUndecodable(const fs::path& file) { return undecodableFiles().contains(file.lexically_normal()); }

}  // namespace

std::optional<std::string> FileConstants::samplerInstrumentsPath() {
    const auto folder = bundleResource(BuildSettings::current().assetsBundleIdentifier, "Sounds/Sampler Instruments");
    if (!folder) return std::nullopt;
    return folder->string();
}

std::optional<std::string> FileConstants::sharedContainerPath() {
    const auto folder = platform::sharedContainerFolder(BuildSettings::current().groupIdentifier);
    if (!folder) return std::nullopt;
    return folder->string();
}

std::optional<fs::path> FileConstants::copyDirectoryPath() { return platform::applicationDataFolder(); }

std::optional<fs::path> FileConstants::shareDirectoryPath() { return platform::applicationCacheFolder(); }

// Makes a single file name out of free text. A slash would start a new folder and a zero byte
// would end the path, so both are escaped: "A/B" becomes "A%2FB".
std::string fileNameFor(const std::string& name, const std::string& suffix) {
    std::string escaped;
    escaped.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        // A percent sign already in the name is escaped just when two hex digits follow, so that
        // it cannot be taken for an escape: "A%2FB" becomes "A%252FB", while "50% wet" stays as it
        // is.
        const char c = name[i];
        if (c == '/')
            escaped += "%2F";
        else if (c == '\0')
            escaped += "%00";
        else if (c == '%' && i + 2 < name.size() && isHexDigit(name[i + 1]) && isHexDigit(name[i + 2]))
            escaped += "%25";
        else
            escaped += c;
    }
    if (escaped.size() + suffix.size() <= kMaxFileNameBytes) return escaped + suffix;
    // Cut on a character boundary, outside an escape, and add the digest of the whole name.
    const std::string tag = "~" + digestOf(name);
    // For a bank the suffix takes 18 bytes and the tag 33, which leaves 204 for the name. Stepping
    // back over UTF-8 continuation bytes then keeps a character from being split.
    std::size_t keep = kMaxFileNameBytes - suffix.size() - tag.size();
    while (keep > 0 && (static_cast<unsigned char>(escaped[keep]) & 0xC0) == 0x80) --keep;
    // An escape is three bytes long, so a cut inside one leaves its percent sign one or two bytes
    // before the end; a name cut after "%2" loses both bytes.
    for (std::size_t back = 1; back <= 2 && back <= keep; ++back) {
        if (escaped[keep - back] == '%') {
            keep -= back;
            break;
        }
    }
    return escaped.substr(0, keep) + tag + suffix;
}

std::string bankFileRelativePath(const std::string& bankName) {
    return std::string(kBanksFolder) + "/" + fileNameFor(bankName, kBankSuffix);
}

bool moveUndecodableFileAside(const fs::path& file) {
    const auto home = container();
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as
    // present.
    if (!home || !fs::exists(fs::symlink_status(file, ec))) return false;
    const auto folder = platform::pathInside(*home, "Undecodable");
    // create_directories returns false for a folder that already exists, so is_directory has to
    // settle that case.
    if (!folder || !(fs::create_directories(*folder, ec) || fs::is_directory(*folder, ec))) {
        presetsDiagnostic("cannot move the undecodable file " + file.string() + " aside");
        return false;
    }
    const auto stamp = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
    fs::path target;
    // rename replaces an existing file, so a free name is sought first. The stamp counts whole
    // seconds: two moves of "x.json" within second S give "x.json.S" and "x.json.S-1".
    for (int n = 0;; ++n) {
        target = *folder / (file.filename().string() + "." + stamp + (n ? "-" + std::to_string(n) : ""));
        if (!fs::exists(fs::symlink_status(target, ec))) break;
    }
    fs::rename(file, target, ec);
    if (ec) {
        presetsDiagnostic("cannot move the undecodable file " + file.string() + " aside: " + ec.message());
        return false;
    }
    // Without this, a bank newly saved at the same path would itself be moved aside by the next
    // save.
    undecodableFiles().erase(file.lexically_normal());
    presetsDiagnostic("moved the undecodable file " + file.string() + " aside to " + target.string());
    return true;
}

void removeStaleStagedFiles(const fs::path& folder) {
    if (const std::size_t removed = platform::removeStaleStagedFiles(folder); removed > 0)
        presetsDiagnostic("removed " + std::to_string(removed) + " temporary files that interrupted saves left in " +
                          folder.string());
}

bool saveBank(const PresetBank& bank) {
    const auto relative = bankFileRelativePath(bank.name);
    const auto home = container();
    std::expected<void, Error> saved = std::unexpected(
        Error::withDescription(platform::kFilePersistenceErrorDomain, 0, "there is no shared container"));
    if (home) {
        if (const auto path = platform::pathInside(*home, relative); path && isUndecodable(*path))
            moveUndecodableFileAside(*path);
        saved = platform::saveFile(bank.jsonText(), *home, relative);
    }
    if (!saved) {
        presetsDiagnostic("error saving preset " + bank.name + ": " + saved.error().localizedDescription());
        return false;
    }
    // The result speaks for the shared container alone; a failed copy is neither logged nor
    // returned.
    if (const auto copy = FileConstants::copyDirectoryPath()) (void)platform::saveFile(bank.jsonText(), *copy, relative);
    return true;
}

bool removeBankFile(const std::string& relativePath) {
    const auto home = container();
    if (!home) return false;
    auto path = platform::pathInside(*home, relativePath);
    // A path that pathInside refuses is logged and reported like a failed removal. The copy that
    // saveBank keeps in the data folder is not touched.
    std::expected<void, Error> removed = path ? platform::removeFile(*path) : std::unexpected(path.error());
    if (!removed) {
        presetsDiagnostic("error removing all presets at " + relativePath + " : " + removed.error().localizedDescription());
        return false;
    }
    return true;
}

// A missing container, a linked or unopenable folder and a listing without one decoded bank all
// give none, so the caller never gets an empty list. Unlike the factory loader, this one tries
// regular files whatever their suffix, in subfolders too.
std::optional<std::vector<PresetBank>> loadSavedBanks() {
    const auto home = container();
    if (!home) return std::nullopt;
    const auto folder = *home / kBanksFolder;
    std::error_code ec;
    if (fs::is_symlink(folder, ec)) {
        presetsDiagnostic("not listing " + folder.string() + ": it is a symbolic link");
        return std::nullopt;
    }
    removeStaleStagedFiles(folder);
    if (const auto copy = FileConstants::copyDirectoryPath()) removeStaleStagedFiles(*copy / kBanksFolder);
    fs::recursive_directory_iterator entries(folder, fs::directory_options::none, ec);
    if (ec) return std::nullopt;
    std::vector<PresetBank> banks;
    for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(ec)) {
        if (ec) break;
        const auto& entry = *it;
        if (entry.is_symlink(ec)) {
            presetsDiagnostic("skipped " + entry.path().string() + ": symbolic links are not followed");
            continue;
        }
        if (!entry.is_regular_file(ec)) continue;
        const auto path = entry.path().lexically_normal();
        // Files this code writes while staging are not banks.
        if (path.filename().string().starts_with(".staged-")) continue;
        const auto bytes = platform::readWholeFile(path);
        std::string why = bytes ? std::string() : bytes.error().localizedDescription();
        auto bank = bytes ? PresetBank::decodeJSON(*bytes, why) : std::nullopt;
        if (!bank) {
            presetsDiagnostic("skipped the bank file " + path.string() + ": " + why);
            undecodableFiles().insert(path);
            continue;
        }
        // A file that decodes again loses its mark, or saveBank would move a good file aside.
        undecodableFiles().erase(path);
        banks.push_back(std::move(*bank));
    }
    if (banks.empty()) return std::nullopt;
    return banks;
}

// None means that the bundle is missing; an empty list means that it is there but gave no bank.
std::optional<std::vector<PresetBank>> loadFactoryBanks() {
    const auto& identifier = BuildSettings::current().assetsBundleIdentifier;
    if (!bundleFolder(identifier)) return std::nullopt;
    std::vector<PresetBank> banks;
    const auto folder = bundleResource(identifier, kBanksFolder);
    if (!folder) return banks;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(*folder, ec)) {
        const auto name = entry.path().filename().string();
        if (entry.is_regular_file(ec) && name.ends_with(kBankSuffix)) files.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting the paths makes the reading order repeatable
    // before the banks are ordered by number.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const auto bytes = platform::readWholeFile(file);
        auto bank = bytes ? PresetBank::fromData(*bytes) : std::nullopt;
        if (!bank) {
            presetsDiagnostic("skipped the factory bank file " + file.string() + ": it does not form a bank");
            continue;
        }
        banks.push_back(std::move(*bank));
    }
    sortBanksByBankNumber(banks);
    return banks;
}

namespace {

// Record needs a name and jsonText(). A preset named "A/B" goes to
// "temp/A%2FB.pixtorn.preset.json" in the cache folder. The failure text begins the logged line
// and the relative path ends it, whether the folder is missing or the save failed.
template <class Record>
std::optional<fs::path> writeShareFile(const Record& record, const std::string& suffix, const char* failure) {
    const auto relative = "temp/" + fileNameFor(record.name, suffix);
    const auto share = FileConstants::shareDirectoryPath();
    if (share) {
        if (const auto saved = platform::saveFile(record.jsonText(), *share, relative); saved) {
            return *platform::pathInside(*share, relative);
        }
    }
    presetsDiagnostic(std::string(failure) + relative);
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> DiskManager::temporaryPresetFile(const InstrumentPreset& preset) {
    return writeShareFile(preset, kPresetSuffix, "Save temporary preset failed - no file found at ");
}

std::optional<fs::path> DiskManager::temporaryBankFile(const PresetBank& bank) {
    return writeShareFile(bank, kBankSuffix, "Save temporary bank failed - no file found at ");
}
