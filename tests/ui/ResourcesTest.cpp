// The embedded resources: every number the code names is there, at its size and format.
#include "widgets/Resources.h"

#include "core/ResourceIds.h"

#include <QFile>
#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iterator>

using namespace vek::res;

namespace {

class ResourcesTest : public ::testing::Test
{
};

// The built-in boards' pictures, which their board files name.
const QString kHyulpoongPicture = QStringLiteral(":/boards/hyulpoong.png");
const QString kBuyodoPicture = QStringLiteral(":/boards/buyodo.png");

QImage bitmap(int id)
{
    return QImage(vek::bitmapPath(id));
}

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

} // namespace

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
    const int sizes[] = {16, 22, 24, 32, 48, 64, 96, 128, 256};
    for (int size : sizes) {
        const QImage image(QStringLiteral(":/icon/128-%1").arg(size));
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_TRUE(image.hasAlphaChannel());
    }
    EXPECT_EQ(icon.availableSizes().size(), int(std::size(sizes)));
    // A large icon view gets the large file, not the 64 px one blown up.
    EXPECT_EQ(icon.pixmap(QSize(256, 256)).size(), QSize(256, 256));
}

TEST_F(ResourcesTest, BoardIconsHaveFilesForScaledScreens)
{
    // At 24 px on a screen of 100 %, 150 %, 200 % and 400 %, an icon is taken from a file at least as large
    // as the pixels it covers, and is drawn from the same picture as the 24 px one.
    const struct
    {
        qreal ratio;
        int pixels;
    } scales[] = {{1.0, 24}, {1.5, 36}, {2.0, 48}, {4.0, 96}};
    for (int id : {kIconLive, kIconReadyRed, kIconReadyGreen, kIconIdle, kIconCounting}) {
        const QImage base = QImage(vek::iconPath(id)).convertToFormat(QImage::Format_ARGB32);
        for (int size : {48, 96}) {
            const QImage image(QStringLiteral("%1-%2").arg(vek::iconPath(id)).arg(size));
            ASSERT_EQ(image.size(), QSize(size, size)) << id;
            // The same picture: scaled down to 24 px it comes close to the 24 px file.
            const QImage small = image.scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                     .convertToFormat(QImage::Format_ARGB32);
            EXPECT_LT(std::abs(qGray(small.pixel(12, 12)) - qGray(base.pixel(12, 12))), 60)
                << id << " " << size;
            EXPECT_LT(std::abs(qGray(small.pixel(6, 12)) - qGray(base.pixel(6, 12))), 60)
                << id << " " << size;
        }
        const QIcon icon = vek::loadIcon(id);
        for (const auto& scale : scales) {
            const QPixmap pixmap = icon.pixmap(QSize(24, 24), scale.ratio);
            EXPECT_GE(pixmap.width(), scale.pixels) << id << " at " << scale.ratio;
            EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(24, 24)) << id << " at " << scale.ratio;
        }
    }
}

TEST_F(ResourcesTest, PicturesHaveTheirSizes)
{
    const struct
    {
        QString path;
        QSize size;
    } cases[] = {
        {kHyulpoongPicture, {545, 500}},
        {kBuyodoPicture, {560, 560}},
        {vek::bitmapPath(kBitmapColourKey), {560, 560}},
        {vek::bitmapPath(kBitmapSettings), {705, 682}},
        {vek::bitmapPath(kBitmapManualKeys), {705, 682}},
        {vek::bitmapPath(kBitmapManualIcons), {705, 682}},
        {vek::bitmapPath(kBitmapManualOptions), {705, 682}},
        {vek::bitmapPath(kBitmapManualNotes), {705, 682}},
        {vek::bitmapPath(kBitmapManualMaker), {705, 682}},
    };
    for (const auto& c : cases) {
        const QImage image(c.path);
        ASSERT_FALSE(image.isNull()) << c.path.toStdString();
        EXPECT_EQ(image.size(), c.size) << c.path.toStdString();
        EXPECT_FALSE(image.hasAlphaChannel()) << c.path.toStdString();
    }
}

TEST_F(ResourcesTest, OnlyTheColourKeyPictureHoldsMagenta)
{
    const QImage key = bitmap(kBitmapColourKey).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < key.height(); ++y)
        for (int x = 0; x < key.width(); ++x)
            ASSERT_EQ(key.pixel(x, y) & 0xFFFFFF, 0xFF00FFu) << x << "," << y;

    // A magenta pixel anywhere else would turn into a hole in colour-key mode.
    for (const QString& path : {kHyulpoongPicture, kBuyodoPicture, vek::bitmapPath(kBitmapSettings)})
        EXPECT_FALSE(holdsColour(QImage(path), 0xFF00FF)) << path.toStdString();
}

TEST_F(ResourcesTest, EveryWaveIsEmbedded)
{
    for (int id = kWaveFallback; id <= kWaveLastAlarm; ++id) {
        if (id == kWaveFallback + 1)
            continue; // 158 is not a wave
        QFile wave(vek::wavePath(id));
        ASSERT_TRUE(wave.open(QIODevice::ReadOnly)) << id;
        EXPECT_EQ(wave.read(4), QByteArray("RIFF")) << id;
    }
}
