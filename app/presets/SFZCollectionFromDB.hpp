#pragma once

#include "app/presets/SFZCollection.hpp"

#include <filesystem>
#include <memory>
#include <string>

// The sounds listed in a sound database table of a resource bundle, read once when built.
class SFZCollectionFromDB : public SFZCollection {
public:
    // Reads the table at the resource path `pathToTSV` of the bundle with `bundleID`; rows
    // after the header become sounds with `pathToSFZs` as base folder, rows that give none
    // are skipped with a logged line. None, with a logged error, when the bundle or the
    // table is missing or the table cannot be read. Any thread except the render thread.
    static std::shared_ptr<SFZCollectionFromDB> create(const std::string& bundleID, const std::string& pathToSFZs,
                                                       const std::string& pathToTSV);

    const std::vector<SFZDefinition>& sfzs() const override { return sfzs_; }

    const std::filesystem::path& dbURL() const { return dbURL_; }
    const std::string& pathToTSV() const { return pathToTSV_; }
    const std::string& pathToSFZs() const { return pathToSFZs_; }
    const std::string& bundleID() const { return bundleID_; }

private:
    SFZCollectionFromDB() = default;

    std::filesystem::path dbURL_;
    std::string pathToTSV_;
    std::string pathToSFZs_;
    std::string bundleID_;
    std::vector<SFZDefinition> sfzs_;
};
