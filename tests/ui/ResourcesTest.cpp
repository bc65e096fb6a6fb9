// The embedded resources: every number the code names is there, at its size and format.
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include "app/Resources.h"
#include "resources/ResourceIds.h"

using namespace vek::res;

namespace {

class ResourcesTest : public ::testing::Test
{
};

QImage bitmap(int id) { return QImage(vek::bitmapPath(id)); }

bool holdsColour(const QImage& image, QRgb colour)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
        }
    }
    return false;
}

}  // namespace

TEST_F(ResourcesTest, BoardIconsAre24PixelsWithAlphaAndDiffer)
{
    const int ids[] = {kIconLive, kIconReadyRed, kIconReadyGreen, kIconIdle, kIconCounting};
    std::vector<QImage> images;
    for (int id : ids) {
        const QImage image(vek::iconPath(id));
        ASSERT_FALSE(image.isNull()) << id;
        EXPECT_EQ(image.size(), QSize(24, 24)) << id;
        EXPECT_TRUE(image.hasAlphaChannel()) << id;
        // Transparent corners: a round icon, not a square tile.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << id;
        images.push_back(image);
    }
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i], images[j]) << ids[i] << " and " << ids[j];
}

TEST_F(ResourcesTest, ApplicationIconHasAllItsSizes)
{
    const QIcon icon = vek::loadIcon(kIconApp);
    for (int size : {16, 32, 48, 64}) {
        const QImage image(QStringLiteral(":/icon/128-%1").arg(size));
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_TRUE(image.hasAlphaChannel());
    }
    EXPECT_EQ(icon.availableSizes().size(), 4);
}

TEST_F(ResourcesTest, PicturesHaveTheirSizes)
{
    const struct
    {
        int id;
        QSize size;
    } cases[] = {
        {kBitmapHyulpoongMap, {545, 500}}, {kBitmapBuyodoMap, {560, 560}},  {kBitmapColourKey, {560, 560}},
        {kBitmapSettings, {705, 682}},     {kBitmapManualKeys, {705, 682}}, {kBitmapManualIcons, {705, 682}},
        {kBitmapManualOptions, {705, 682}}, {kBitmapManualNotes, {705, 682}}, {kBitmapManualMaker, {705, 682}},
    };
    for (const auto& c : cases) {
        const QImage image = bitmap(c.id);
        ASSERT_FALSE(image.isNull()) << c.id;
        EXPECT_EQ(image.size(), c.size) << c.id;
        EXPECT_FALSE(image.hasAlphaChannel()) << c.id;
    }
}

TEST_F(ResourcesTest, OnlyTheColourKeyPictureHoldsMagenta)
{
    const QImage key = bitmap(kBitmapColourKey).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < key.height(); ++y)
        for (int x = 0; x < key.width(); ++x)
            ASSERT_EQ(key.pixel(x, y) & 0xFFFFFF, 0xFF00FFu) << x << "," << y;

    // A magenta pixel anywhere else would turn into a hole in colour-key mode.
    for (int id : {kBitmapHyulpoongMap, kBitmapBuyodoMap, kBitmapSettings})
        EXPECT_FALSE(holdsColour(bitmap(id), 0xFF00FF)) << id;
}

TEST_F(ResourcesTest, EveryWaveIsEmbedded)
{
    for (int id = kWaveFallback; id <= kWaveLastAlarm; ++id) {
        if (id == kWaveFallback + 1)
            continue;  // 158 is not a wave
        QFile wave(vek::wavePath(id));
        ASSERT_TRUE(wave.open(QIODevice::ReadOnly)) << id;
        EXPECT_EQ(wave.read(4), QByteArray("RIFF")) << id;
    }
}

