/*
 * Pictures are read from files, data URLs and raw bytes, partly in a separate decoder process, and
 * come back bounded in pixels, memory and time. The tests feed real files, files cut short,
 * drawings that refer to other files and pictures that would inflate enormously, then check the
 * message, the size and a few pixels. Functions that prepare or read a picture throw with a
 * reason, while those that give an icon or pixmap return a null one. The last tests run decoders
 * that fail or answer wrongly and look at the processes and memory left behind.
 */
#include "core_lib/qt/picture.hpp"
#include "core_lib/qt/picture_decoder.hpp"

#include "core_lib/common/data_url.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/i18n.hpp"
#include "core_lib/qt/picture_process.hpp"
#include "support/expect.hpp"
#include "support/fake_sign_in.hpp"
#include "support/picture_folder.hpp"
#include "support/sandbox.hpp"

#include <QImageWriter>

#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace brackwood {
namespace {

using Pictures = PictureFolder;

/// The children of this process by that name, ended but not yet collected too.
std::size_t children(const std::string& name)
{
    // Walks the process table and counts entries whose name and parent both match. An ended child
    // keeps its entry until it is waited for, so one that was never collected is counted as well.
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        // A process may vanish during the walk, and entries such as /proc/meminfo have no stat at
        // all. Both fail to give a line and are skipped.
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // The system keeps no more than 15 characters of a name.
        if (!std::getline(stat, line) || !contains_text(line, "(" + name.substr(0, 15) + ")"))
            continue;
        char state = 0;
        long parent = 0;
        // The name may itself contain spaces or parentheses, so the fields are read from behind
        // the last closing one: first the state, then the parent's id.
        std::istringstream(line.substr(line.rfind(')') + 1)) >> state >> parent;
        count += parent == ::getpid() ? 1 : 0;
    }
    return count;
}

TEST_F(Pictures, ABadDataUrlIsExplainedOrGivesNoIcon)
{
    // From top to bottom: no comma, no base64 marker, characters of the URL alphabet, missing
    // padding, no bytes at all, and three bytes that are no picture. The last two are valid base64
    // and so fail only at the decoding.
    const std::pair<std::string, std::string> cases[] = {
        {"data:image/png;base64", "Not a valid data url"},
        {"data:image/png,AAAA", "Unsupported data url. Supported data urls are base64"},
        {"data:image/png;base64,AA-_", "Invalid image data"},
        {"data:image/png;base64,AAA", "Invalid image data"},
        {"data:image/png;base64,", "Qt does not support this image"},
        {"data:image/png;base64,AAAA", "Qt does not support this image"}};
    for (const auto& [url, message] : cases) {
        EXPECT_EQ(error_of<ValueError>([&] { data_url_to_qt_image(url); }), message);
        EXPECT_TRUE(base64_to_qicon(url).isNull()) << url;
    }
}

TEST_F(Pictures, AHeadIsKeptAsTheSmallPictureThatItIs)
{
    const auto head = head_picture(Qt::darkGreen, 8);
    // Grows the file to 4 MiB. The next check proves that the pixels are unchanged, so whatever
    // prepare_head removes is only ballast.
    const auto padded = padded_picture(head, std::size_t{4} << 20U);
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(padded)), QImage::fromData(QByteArray::fromStdString(head)));
    EXPECT_EQ(prepare_head(padded), head);
    // A head that is already small comes back byte for byte, so preparing it twice changes
    // nothing.
    EXPECT_EQ(prepare_head(head), head);

    // The last case keeps the first 40 bytes. A PNG's signature and header chunk take 8 + 25 = 33
    // of them, so the size can still be read but the pixels cannot.
    const std::pair<std::string, std::string> refused[] = {
        {head_picture(Qt::red, 1025), "A head of 1025 x 1025 pixels is far larger than any real one"},
        {"<html>", "Downloaded account head is not a supported image."},
        {std::string(head).erase(40), "Downloaded account head is not a supported image."},
    };
    for (const auto& [picture, message] : refused)
        EXPECT_EQ(error_of<ValueError>([&] { prepare_head(picture); }), message);
}

TEST_F(Pictures, OnlyIconsMayBeBareOrLineWrapped)
{
    // The wrong media type is deliberate: it does not keep the picture from being decoded below.
    const std::string url = image_to_data_url(picture("a.png", {5, 7}), "text/plain");
    const std::string payload = url.substr(url.find(',') + 1);
    // The prefix up to and including the comma has 23 characters, so position 40 puts the line
    // break inside the payload and not in the header.
    const std::string wrapped = std::string(url).insert(40, "\r\n ");

    EXPECT_EQ(data_url_to_qt_image(url).size(), QSize(5, 7));
    // The strict reader refuses the white space that the icon reader accepts just below.
    EXPECT_EQ(error_of([&] { data_url_to_qt_image(wrapped); }), "Invalid image data");
    for (const auto& value : {url, payload, wrapped})
        EXPECT_EQ(base64_to_qicon(value).pixmap(64).size(), QSize(5, 7));
    // The payload is good, but a scheme in capitals is neither taken as a data URL nor as bare
    // base64.
    EXPECT_TRUE(base64_to_qicon("DATA:image/png;base64," + payload).isNull());
    EXPECT_EQ(image_to_data_url(write_file(folder / "empty", ""), "image/png"), "data:image/png;base64,");
}

TEST_F(Pictures, TheFormatIsToldByTheContent)
{
    // JPEG bytes under a .png name: the answer must follow the bytes.
    const ImageSupport disguised = is_qt_supported_image(picture("photo.png", {9, 9}, Qt::red, "JPEG"));
    EXPECT_TRUE(disguised.supported);
    EXPECT_EQ(disguised.format, "jpeg");

    // The first 60 bytes still hold the signature and the header, so the format is known although
    // the picture cannot be decoded. A directory gives neither.
    const auto cut = write_file(folder / "cut.png", read_file(picture("a.png", {99, 99})).substr(0, 60));
    EXPECT_FALSE(is_qt_supported_image(cut).supported);
    EXPECT_EQ(is_qt_supported_image(cut).format, "png");
    EXPECT_EQ(is_qt_supported_image(folder.path()).format, std::nullopt);
}

TEST_F(Pictures, AProfileIconBecomesASquarePngOf128Pixels)
{
    // 128 is the smallest side allowed and is kept, while 512 is scaled down. The flag tells the
    // two apart.
    for (const int side : {128, 512}) {
        const PreparedIcon icon = prepare_profile_icon(picture("a.jpg", {side, side}, Qt::red, "JPEG"));
        EXPECT_EQ(icon.resized, side > 128);
        // These letters are the base64 of a PNG signature, so a JPEG is written anew as PNG even
        // when its size stays.
        EXPECT_TRUE(icon.data_url.starts_with("data:image/png;base64,iVBOR"));
        EXPECT_EQ(data_url_to_qt_image(icon.data_url).size(), QSize(128, 128));
    }
    // The first size is square but one pixel too small, the second large enough but one pixel off
    // square.
    for (const QSize size : {QSize(127, 127), QSize(128, 129)}) {
        EXPECT_EQ(error_of<ValueError>([&] { prepare_profile_icon(picture("b.png", size)); }),
                  "Profile icons must be square and at least 128 x 128 pixels.");
    }
    EXPECT_EQ(error_of<ValueError>([&] { prepare_profile_icon(write_file(folder / "c.png", "text")); }),
              "Image format is not supported.");
}

TEST_F(Pictures, APictureOfFarTooManyPixelsIsRefusedFromItsHeader)
{
    // A few kilobytes that would decode to 400 million pixels, past what the decoder's memory could ever hold.
    QImage blank(20000, 20000, QImage::Format_Mono);
    // One value throughout compresses to almost nothing, which keeps the file small. At four bytes
    // a pixel it would decode to 1.6 GB.
    blank.fill(0);
    ASSERT_TRUE(blank.save(to_qt(folder / "blank.png"), "PNG"));
    const auto path = folder / "blank.png";
    EXPECT_LT(fs::file_size(path), 200'000U);
    const auto too_large = tr_key("This picture has far more pixels than any that the launcher shows.");
    EXPECT_EQ(error_of<ValueError>([&] { read_picture(path); }), too_large);
    EXPECT_TRUE(load_pixmap(path).isNull());
    // The same file now travels as a data URL, so the limit has to hold for bytes as well as for
    // paths.
    const auto url = image_to_data_url(path, "image/png");
    EXPECT_EQ(error_of<ValueError>([&] { data_url_to_qt_image(url); }), too_large);
    EXPECT_TRUE(base64_to_qicon(url).isNull());
    EXPECT_EQ(error_of<ValueError>([&] { prepare_profile_icon(path); }), too_large);
    // A mere question about support answers no instead of throwing.
    EXPECT_FALSE(is_qt_supported_image(path).supported);
}

TEST_F(Pictures, WhatDecodesWithinTheLimitIsShownHoweverManyPixelsItHas)
{
    // Each more than the launcher hands back: they are shown at the size that it can show.
    QImage square(8000, 8000, QImage::Format_Mono);
    // 8000 x 8000 is 64 million pixels, which still passes where the 400 million of the test
    // before are refused.
    square.fill(1);
    ASSERT_TRUE(square.save(to_qt(folder / "square.png"), "PNG"));
    const auto drawing =
        write_file(folder / "drawing.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8000" height="8000">)"
                                           R"(<rect width="8000" height="8000" fill="red"/></svg>)");
    for (const auto& path : {folder / "square.png", drawing}) {
        SCOPED_TRACE(path.filename().string());
        const PreparedIcon icon = prepare_profile_icon(path);
        EXPECT_TRUE(icon.resized);
        EXPECT_EQ(data_url_to_qt_image(icon.data_url).size(), QSize(128, 128));
        EXPECT_TRUE(is_qt_supported_image(path).supported);
    }
    const QImage drawn = read_picture(drawing);
    // No size was asked for, so the drawing is scaled down just to the limit. The square must keep
    // its shape, stay within the limit and yet be wider than 6000, so that it is not shrunk far
    // more than needed.
    EXPECT_EQ(drawn.width(), drawn.height());
    EXPECT_LE(qint64{drawn.width()} * drawn.height(), MAX_PICTURE_PIXELS);
    EXPECT_GT(drawn.width(), 6000);
    EXPECT_EQ(drawn.pixelColor(3000, 3000), QColor(Qt::red));
}

TEST_F(Pictures, ARealPictureIsDecodedAtTheSizeAtWhichItIsShown)
{
    // Each beyond Qt's own limit of 128 MiB once decoded at its full size.
    const auto photo = picture("photo.jpg", {8064, 6048}, Qt::blue, "JPEG");
    const auto square = picture("square.png", {6000, 6000}, Qt::blue);
    QImage gray(9000, 9000, QImage::Format_Grayscale8);
    gray.fill(90);
    ASSERT_TRUE(gray.save(to_qt(folder / "square.jpg"), "JPEG"));

    const QImage background = read_picture(photo, {.fit = {1920, 1080}, .cover = true});
    // Covering takes the larger scale: 1920 / 8064 turns 6048 into 1440, which is more than the
    // 1080 asked for. Fitting inside takes the smaller: 1080 / 6048 turns 8064 into 1440.
    EXPECT_EQ(background.size(), QSize(1920, 1440));
    // JPEG is lossy, so a pure blue is only nearly 255.
    EXPECT_GT(background.pixelColor(960, 720).blue(), 250);
    EXPECT_EQ(read_picture(photo, {.fit = {1920, 1080}}).size(), QSize(1440, 1080));
    for (const auto& icon : {square, folder / "square.jpg"}) {
        const PreparedIcon prepared = prepare_profile_icon(icon);
        EXPECT_TRUE(prepared.resized);
        EXPECT_EQ(data_url_to_qt_image(prepared.data_url).size(), QSize(128, 128)) << icon;
    }

    // Sixteen bits a channel, which Qt would hold at twice the bytes: in the launcher and in the decoder's process.
    for (const QSize size : {QSize(64, 64), QSize(1000, 600)}) {
        QImage deep(size, QImage::Format_RGBA64);
        deep.fill(QColor::fromRgba64(0x1234, 0x8765, 0xfedc, 0xc000));
        const auto path = folder / fmt::format("deep{}.png", size.width());
        ASSERT_TRUE(deep.save(to_qt(path), "PNG"));
        // The box is larger than both pictures, and neither may be scaled up to fill it.
        const QImage read = read_picture(path, {.fit = {1500, 1000}});
        EXPECT_EQ(read.size(), size);
        // Within what keeping it premultiplied, as every picture on a screen is, rounds away.
        const QColor got = read.pixelColor(20, 20);
        const QColor qt = QImage(to_qt(path)).pixelColor(20, 20);
        // The list holds pointers to QColor's getters, so one loop compares all four channels with
        // what Qt itself reads.
        for (const auto channel : {&QColor::red, &QColor::green, &QColor::blue, &QColor::alpha})
            EXPECT_NEAR((got.*channel)(), (qt.*channel)(), 1) << size.width();
    }
}

TEST_F(Pictures, ADrawingIsDrawnFromWhatItHoldsAloneAndWithinTheBound)
{
    // Opening a pipe that has no writer blocks, so following any reference to it would hang the
    // reader and not go unnoticed.
    const auto pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const auto embedded = [&](QSize size) {
        QImage blank(size, QImage::Format_Mono);
        blank.fill(1);
        return "data:image/png;base64," + encode_base64(png_of(blank));
    };
    const auto drawing = [&](const std::string& name, const std::string& body, const std::string& before = "") {
        return write_file(folder / name, before +
                                             R"(<svg xmlns="http://www.w3.org/2000/svg" )"
                                             R"(xmlns:xlink="http://www.w3.org/1999/xlink" width="128" )"
                                             R"(height="128">)" +
                                             body + "</svg>");
    };
    // The embedded picture fills the top left quarter. The top right and bottom left ones name the
    // pipe, once by xlink:href and once by plain href, and a style sheet instruction before the
    // root names it a third time.
    const auto red = image_to_data_url(picture("red.png", {64, 64}), "image/png");
    const std::string named = fmt::format(R"(<image x="64" width="64" height="64" xlink:href="{}"/>)", pipe);
    const auto linked = drawing(
        "linked.svg",
        fmt::format(R"(<image width="64" height="64" xlink:href="{}
          "/>{}<image y="64" width="64" height="64" href="{}"/>)",
                    red, named, pipe),
        fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?><?xml-stylesheet type="text/css" href="{}"?>)", pipe));

    const QImage drawn = read_picture(linked);
    ASSERT_EQ(drawn.size(), QSize(128, 128));
    EXPECT_EQ(drawn.pixelColor(32, 32), QColor(Qt::red)) << "What it embeds is drawn.";
    // The sum is zero only if both quarters that name the pipe stayed fully transparent.
    EXPECT_EQ(drawn.pixelColor(96, 32).alpha() + drawn.pixelColor(32, 96).alpha(), 0);

    // Eight pictures of 25 million pixels each, in a few kilobytes, in a drawing of an icon's size.
    std::string pictures;
    // Each picture alone has fewer pixels than the 64 million accepted elsewhere; together they
    // have 200 million. Neither the drawing's own size of 128 nor a look at one picture at a time
    // would reveal that.
    for (int index = 0; index < 8; ++index)
        pictures += fmt::format(R"(<image width="128" height="128" href="{}"/>)", embedded({5000, 5000}));
    const auto heavy = drawing("heavy.svg", pictures);
    EXPECT_LT(fs::file_size(heavy), 200'000U);
    const auto too_large = tr_key("This picture has far more pixels than any that the launcher shows.");
    EXPECT_EQ(error_of<ValueError>([&] { read_picture(heavy); }), too_large);
    EXPECT_EQ(error_of<ValueError>([&] { prepare_profile_icon(heavy); }), too_large);
    EXPECT_EQ(error_of<ValueError>([&] { prepare_head(read_file(heavy)); }), too_large);

    // What a document type declares could name a picture, so a drawing that relies on it is not drawn.
    for (const std::string before : {R"(<!DOCTYPE svg [<!ENTITY picture "<image href='/dev/zero'/>">]>)",
                                     R"(<!DOCTYPE svg SYSTEM "/dev/zero">)"}) {
        // The body uses the entity in both cases, whether the document type declares it in place
        // or points to an outside file for it.
        const auto path = drawing("refused.svg", "&picture;", before);
        EXPECT_EQ(error_of<ValueError>([&] { read_picture(path); }), "This drawing cannot be read.") << before;
    }
}

TEST_F(Pictures, TheSizeThatAHeaderStatesIsReadFromItsBytesAlone)
{
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(Qt::green);
    QImageWriter progressive(to_qt(folder / "progressive.jpg"), "JPEG");
    // A progressive file opens its frame with another marker than a baseline one, and the size
    // must be found behind either.
    progressive.setProgressiveScanWrite(true);
    ASSERT_TRUE(progressive.write(photo));
    // The frame header after a comment segment of 60 KB.
    QImageWriter described(to_qt(folder / "described.jpg"), "JPEG");
    // The long comment pushes the frame header far back, so looking only at the first few
    // kilobytes would miss it.
    described.setText("Description", QString(60'000, 'x'));
    ASSERT_TRUE(described.write(photo));
    const auto png = read_file(picture("icon.png", {300, 200}));
    // An empty size means that none could be read. Cutting a PNG at 20 bytes leaves the width, in
    // bytes 16 to 19, but not the height that follows. BMP and SVG state a size too, yet none is
    // given for them.
    const std::pair<std::string, QSize> cases[] = {
        {png, {300, 200}},
        {read_file(picture("photo.jpg", {300, 200}, Qt::red, "JPEG")), {300, 200}},
        {read_file(folder / "progressive.jpg"), {300, 200}},
        {read_file(folder / "described.jpg"), {300, 200}},
        {inflating_picture(10), {128, 128}},
        {png.substr(0, 20), {}},
        {read_file(picture("icon.bmp", {16, 16}, Qt::red, "BMP")), {}},
        {"<svg/>", {}},
    };
    // The position names a failing case, since the bytes themselves would be unreadable in a
    // message.
    for (std::size_t at = 0; at < std::size(cases); ++at) {
        const auto& [bytes, size] = cases[at];
        EXPECT_EQ(stated_size(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))), size) << at;
    }
}

TEST_F(Pictures, APictureThatItsDecoderCannotFinishFailsAloneAndSaysWhy)
{
    // Some eleven megabytes of empty groups in an icon's drawing, whose tree takes gigabytes.
    std::string groups = R"(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128">)";
    // Four bytes a group make 11.2 million bytes of text.
    for (int group = 0; group < 2'800'000; ++group)
        groups += "<g/>";
    groups += "</svg>";
    const auto heavy = write_file(folder / "groups.svg", groups);
    const auto fine = picture("fine.png", {600, 600}, Qt::blue);

    const auto started = std::chrono::steady_clock::now();
    // Good pictures stand before and after the bad ones, which come once as a file and once as
    // bytes. Results keep the order of the requests, so 1 and 2 must fail while 0 and 3 succeed.
    const PictureRequest requests[] = {
        {.source = fine}, {.source = heavy}, {.source = groups, .options = {.fit = {64, 64}}}, {.source = fine}};
    const auto results = read_pictures(requests);
    // Running out of memory has to end a decoder early. Waiting out the time limit for both bad
    // pictures would already break this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2 * PICTURE_TIME_LIMIT);
    const auto out_of_memory = tr_key("This picture needs more memory to decode than the launcher gives a picture.");
    for (const std::size_t failed : {1, 2}) {
        EXPECT_EQ(results[failed].refused, out_of_memory) << failed;
        EXPECT_TRUE(results[failed].image.isNull());
    }
    for (const std::size_t decoded : {0, 3}) {
        EXPECT_EQ(results[decoded].image.size(), QSize(600, 600)) << decoded;
        EXPECT_EQ(results[decoded].image.pixelColor(300, 300), QColor(Qt::blue));
        EXPECT_EQ(results[decoded].format, "png");
    }
    EXPECT_EQ(error_of<ValueError>([&] { prepare_profile_icon(heavy); }), out_of_memory);
    EXPECT_EQ(error_of<ValueError>([&] { prepare_head(groups); }), out_of_memory);
    // For an icon the same failure is just a null icon.
    EXPECT_TRUE(base64_to_qicon(image_to_data_url(heavy, "image/svg+xml")).isNull());
    // Each decoder is gone once its pictures are, whether it failed or not.
    EXPECT_EQ(children("brackwood-picture"), 0U);
}

/// The most address space that this process has reserved, touched or not.
std::int64_t peak_reserved_bytes()
{
    // The kernel gives this figure in kilobytes: a line of "VmPeak: 2048 kB" becomes 2,097,152
    // bytes. The label has 7 characters, and stoll skips the blanks after it and stops at the
    // unit. Without such a line the result is 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmPeak:"))
            return std::stoll(line.substr(7)) * 1024;
    }
    return 0;
}

TEST_F(Pictures, EveryFormThatAReaderGivesComesBackFromTheDecoderInOneThatTheLauncherTakes)
{
    // Each read by Qt in a form of its own, two of them of more than four bytes a pixel.
    const std::tuple<std::string, QImage::Format, const char*> pictures[] = {
        {"indexed.png", QImage::Format_Indexed8, "PNG"},   {"mono.png", QImage::Format_Mono, "PNG"},
        {"gray.png", QImage::Format_Grayscale16, "PNG"},   {"deep.tiff", QImage::Format_RGBA64, "TIFF"},
        {"float.tiff", QImage::Format_RGBA32FPx4, "TIFF"}, {"rgb.bmp", QImage::Format_RGB888, "BMP"},
    };
    for (const auto& [name, format, writer] : pictures) {
        SCOPED_TRACE(name);
        QImage image(600, 400, format);
        // Images of up to 8 bits a pixel hold indices, so 0 selects the blue of the table. Deeper
        // ones are filled with the colour itself.
        if (image.depth() <= 8) {
            image.setColorTable({qRgb(20, 40, 200), qRgb(255, 255, 255)});
            image.fill(0);
        } else {
            image.fill(QColor(20, 40, 200));
        }
        const auto path = folder / name;
        ASSERT_TRUE(image.save(to_qt(path), writer));
        // The expected colour is read back through Qt, because a gray file cannot hold the blue
        // that was put in.
        const QColor colour = QImage(to_qt(path)).pixelColor(100, 100);
        for (const auto& options : {PictureOptions{}, PictureOptions{.fit = {300, 300}}}) {
            const QImage read = read_picture(path, options);
            // Default options keep 600 x 400. A box of 300 x 300 halves both sides, as the width
            // is the tighter one.
            EXPECT_EQ(read.size(), options.fit.isValid() ? QSize(300, 200) : QSize(600, 400));
            // The 64 and 128 bit forms must have been converted on the way.
            EXPECT_LE(read.depth(), 32);
            for (const auto channel : {&QColor::red, &QColor::green, &QColor::blue})
                EXPECT_NEAR((read.pixelColor(100, 100).*channel)(), (colour.*channel)(), 1);
        }
    }
}

TEST_F(Pictures, ADecoderThatAnswersOutsideWhatWasAskedIsEndedAndEachOfItsPicturesRefused)
{
    const auto path = picture("photo.bmp", {600, 600}, Qt::red, "BMP");
    // Requests by path and by content are mixed, with two different sizes wanted, so that a wrong
    // answer is met on each of these ways.
    const PictureRequest requests[] = {
        {.source = path, .options = {.fit = {PROFILE_ICON_SIDE, PROFILE_ICON_SIDE}}},
        {.source = read_file(path), .options = screen_cover()},
        {.source = path, .options = {.fit = {PROFILE_ICON_SIDE, PROFILE_ICON_SIDE}}},
    };
    const auto unreadable = tr_key("The picture's decoder handed back what cannot be read.");
    const auto too_long = tr_key("This picture takes longer to decode than the launcher gives a picture.");
    // The first part is handed to the lying decoder as its argument and selects how it misbehaves;
    // the second is the reason expected in the result and in the log.
    const std::pair<std::string, std::string> lies[] = {
        {"form", tr_key("The picture's decoder handed back a picture in a form that it never writes.")},
        {"size", tr_key("The picture's decoder handed back a picture larger than the one asked for.")},
        {"garbage", unreadable},
        {"length", unreadable},
        {"silence", too_long},
        {"deaf", too_long},
        {"more", tr_key("The picture's decoder handed back other bytes than it declared.")},
        {"says", unreadable},
        {"colours", unreadable},
    };
    // This peak never falls, so one reading before the loop and one after it cover all the lies
    // together.
    const auto reserved_before = peak_reserved_bytes();
    for (const auto& [lie, reason] : lies) {
        SCOPED_TRACE(lie);
        const LogRecorder log;
        const MemoryPeak memory;
        const auto started = std::chrono::steady_clock::now();
        const auto results = decode_in_decoder(requests, {(build_dir() / "lying_decoder").string(), lie});
        // Each within its own time, by a decoder of its own once the one before was ended.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::size(requests) * (PICTURE_TIME_LIMIT + 1s));
        ASSERT_EQ(results.size(), std::size(requests));
        for (const auto& result : results) {
            EXPECT_EQ(result.refused, reason);
            EXPECT_TRUE(result.image.isNull());
        }
        // The largest lie would be 640 MiB a picture.
        if (const auto growth = memory.growth())
            EXPECT_LT(*growth, 32 << 20);
        // An ended decoder must also have been waited for, or it would still be counted here.
        EXPECT_EQ(children("lying_decoder"), 0U);
        EXPECT_THAT(log.text(), HasSubstr("is refused: " + reason));
    }
    // Nor does it reserve what a count in a header says, which would fail where the system has not that much. The
    // sanitizers' build, whose own reservations come and go, is not measured.
    if (!ADDRESS_SANITIZED)
        EXPECT_LT(peak_reserved_bytes() - reserved_before, std::int64_t{1} << 30);
}

} // namespace
} // namespace brackwood
