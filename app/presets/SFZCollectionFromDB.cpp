/*
 * Builds the sound list in one go: it locates the bundle and its table, reads the rows and turns
 * each into a sound through SFZDefinition::fromRow. A missing or unreadable table gives no
 * collection, while a bad row costs only that row.
 */
#include "app/presets/SFZCollectionFromDB.hpp"

#include "app/presets/AssetsBundle.hpp"
#include "app/presets/DBFileReader.hpp"
#include "framework/Common/Internals/VLLog.hpp"

std::shared_ptr<SFZCollectionFromDB> SFZCollectionFromDB::create(const std::string& bundleID,
                                                                 const std::string& pathToSFZs,
                                                                 const std::string& pathToTSV) {
    // Logs the reason and yields the null that create returns.
    auto fail = [&](const std::string& reason) {
        VLLogTo(VLLogCategory::fileHandling(), OSLogType::error,
                "No sound list from \"" + pathToTSV + "\" of the bundle \"" + bundleID + "\": " + reason);
        return nullptr;
    };
    if (!bundleFolder(bundleID)) return fail("there is no such bundle");
    const auto url = bundleResource(bundleID, pathToTSV);
    if (!url) return fail("the bundle holds no such file");
    auto rows = DBFileReader::rows(*url);
    if (!rows) return fail("the table cannot be read");

    // The constructor is private, so make_shared cannot be used here.
    std::shared_ptr<SFZCollectionFromDB> collection(new SFZCollectionFromDB());
    collection->bundleID_ = bundleID;
    collection->pathToSFZs_ = pathToSFZs;
    collection->pathToTSV_ = pathToTSV;
    collection->dbURL_ = *url;
    // The first row is the header.
    for (std::size_t i = 1; i < rows->size(); ++i) {
        if (auto sfz = SFZDefinition::fromRow((*rows)[i], pathToSFZs)) {
            collection->sfzs_.push_back(std::move(*sfz));
        } else {
            VLLogTo(VLLogCategory::fileHandling(), OSLogType::error,
                    "Skipped a row of the sound database " + url->string() + " that gives no sound: \"" +
                        (*rows)[i].front() + "\"");
        }
    }
    // A table with no rows or just the header gives an empty collection, not null.
    return collection;
}
