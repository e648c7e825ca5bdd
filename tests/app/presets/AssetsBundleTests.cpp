/*
 * Checks the look-up of the assets bundle and of resources inside it, against the scratch resource
 * folder that BundleFixture sets up. Both functions give nullopt when there is no match.
 */
#include "app/presets/AssetsBundle.hpp"

#include "BundleFixture.hpp"

#include <gtest/gtest.h>

namespace {

class AssetsBundleTest : public BundleFixture {};

TEST_F(AssetsBundleTest, findsTheBundleByIdentifierInTheResourceFolder) {
    EXPECT_EQ(bundleFolder(kAssetsBundleIdentifier), bundle);
    EXPECT_EQ(bundleResource(kAssetsBundleIdentifier, "Sounds/Sub"), bundle / "Sounds/Sub");
    const auto file = writeInBundle("Sounds/table.tsv", "id\r\n");
    EXPECT_EQ(bundleResource(kAssetsBundleIdentifier, "Sounds/table.tsv"), file);
}

TEST_F(AssetsBundleTest, refusesMissingBundlesMissingResourcesAndPathsOutOfTheBundle) {
    // The neighbour file really exists, so the refusals below come from the path leaving the
    // bundle and not from a missing file.
    std::filesystem::create_directories(resources() / "Neighbour");
    std::ofstream(resources() / "Neighbour" / "file.tsv") << "x";
    EXPECT_EQ(bundleFolder("Other_Assets"), std::nullopt);
    EXPECT_EQ(bundleFolder(""), std::nullopt);
    EXPECT_EQ(bundleFolder("../Neighbour"), std::nullopt);
    EXPECT_EQ(bundleResource(kAssetsBundleIdentifier, "Sounds/missing.tsv"), std::nullopt);
    EXPECT_EQ(bundleResource(kAssetsBundleIdentifier, "../Neighbour/file.tsv"), std::nullopt);
    // In std::filesystem, joining an absolute path to a folder discards the folder, so absolute
    // input needs its own case.
    EXPECT_EQ(bundleResource(kAssetsBundleIdentifier, (resources() / "Neighbour/file.tsv").string()), std::nullopt);
    EXPECT_EQ(bundleResource(kAssetsBundleIdentifier, ""), std::nullopt);
}

}  // namespace
