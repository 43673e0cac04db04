/*
 * Plays the escape sequences that GraphicsWriter produces into a small model of a terminal and
 * compares the pixels there with ones worked out separately from the same raster. A frame test
 * sets the terminal size, takes the layout, writes a frame, strips the marks at both ends and
 * hands the rest to Screen::play, which passes sixel and kitty data to their own decoders. Writer
 * and Screen both carry state from one frame to the next, so the frames have to be played in order
 * and without gaps. The layout, base64 and band tests need no Screen and check the results
 * directly.
 */
#include "hosts/terminal_picture/pixel_graphics.h"

#include "intro/intro_driver.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using hosts::terminal::Band;
using hosts::terminal::GraphicsLayout;
using hosts::terminal::GraphicsProtocol;
using hosts::terminal::GraphicsWriter;
using hosts::terminal::sixel_images_kept;
using test_support::IntroRun;

constexpr auto const& palette = display::default_palette;

TEST(PixelGraphics, ThePictureIs4To3OnWholeCellsAboveTheLastLine)
{
    struct Case {
        int columns, rows, cell_width, cell_height;
        GraphicsLayout layout;
    };
    // The layout reads column, row, width, height, the first two in cells. In the first case 23
    // rows of 20 give 460 lines, 460 * 4 / 3 gives 613 pixels, and half of the 187 left over is
    // 93, which is 9 whole cells of 10. An empty layout means no picture.
    Case const cases[] = {
        // 800x460 pixels less the last line: as high as fits, centred.
        { 80, 24, 10, 20, { 9, 0, 613, 460 } },
        // Wide enough and more: the height bounds it.
        { 200, 50, 8, 16, { 34, 0, 1045, 784 } },
        // Tall: the width bounds it, centred down.
        { 40, 60, 10, 20, { 0, 22, 400, 300 } },
        { 80, 1, 10, 20, {} },
        { 0, 24, 10, 20, {} },
        { 80, 24, 0, 0, {} },
        // A pixel area past 8192 either way: the picture no larger than
        // that, centred in the area on whole cells.
        { 1000, 400, 16, 32, { 244, 103, 8192, 6144 } },
        { 4000, 8000, 128, 256, { 1968, 3987, 8192, 6144 } },
        // Sizes no terminal has: none, so text cells. Products that would
        // not fit an int are computed whole.
        { 80, 44, 200, 100, {} },
        { 1, 2, 65535, 32767, {} },
        { 80, 44, 30000, 30000, {} },
        { 80, 44, 1'000'000'000, 1'000'000'000, {} },
        { 1'000'000, 1'000'000, 128, 256, { 499968, 499987, 8192, 6144 } },
        // The largest cell believed.
        { 80, 44, 128, 256, { 8, 9, 8192, 6144 } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(hosts::terminal::graphics_layout(c.columns, c.rows, c.cell_width, c.cell_height), c.layout)
            << c.columns << "x" << c.rows << " cells of " << c.cell_width << "x" << c.cell_height;
}

TEST(PixelGraphics, Base64)
{
    struct Case {
        std::string_view bytes;
        std::string_view text;
    };
    // The last case gives its length because a string_view made from the bare literal would stop
    // at the zero byte. Its sextets are 63, 63, 56 and 0, so it also reaches the last digit of the
    // alphabet.
    Case const cases[] = { { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" }, { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" }, { std::string_view("\xff\xfe\x00", 3), "//4A" } };
    for (Case const& c : cases) {
        std::string out;
        hosts::terminal::append_base64(out, reinterpret_cast<std::uint8_t const*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(out, c.text);
    }
}

// A terminal screen of pixels that plays cursor moves, sixel images and
// kitty graphics commands, as far as the writer uses them.
struct Screen {
    int columns, rows, cell_width, cell_height;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB
    // Each sixel image since the screen was last erased: the pixels it set.
    std::deque<std::vector<std::pair<std::size_t, std::uint32_t>>> sixel_images;
    // What repaint_keeping() fills with. It starts as the colour the constructor gives the pixels,
    // so a repaint before any erase brings back the same background.
    std::uint32_t erased_colour = 0x123456;
    int cursor_row = 0;
    int cursor_column = 0;
    // Kitty: image 1.
    int image_width = 0;
    int image_height = 0;
    // The decoded kitty picture, kept apart from pixels: sixel drawing and the erase sequence
    // leave it alone, and the kitty test compares it directly.
    std::vector<std::uint32_t> image;
    // The cell where the picture was placed, taken from the cursor when a whole image arrives; -1
    // until then.
    int image_row = -1;
    int image_column = -1;

    Screen(int c, int r, int cw, int ch)
        : columns(c)
        , rows(r)
        , cell_width(cw)
        , cell_height(ch)
        , pixels(static_cast<std::size_t>(c * cw * r * ch), 0x123456)
    {
    }

    // Walks the output one escape sequence at a time, so text between sequences fails at the first
    // assertion. A failed ASSERT returns only from the function it stands in; after one in sixel()
    // or kitty() the walk goes on with the next sequence.
    void play(std::string_view out)
    {
        std::size_t i = 0;
        while (i < out.size()) {
            ASSERT_EQ(out[i], '\x1b') << "at " << i << ": " << out.substr(i, 20);
            char const kind = out[i + 1];
            if (kind == '[') {
                // The sequence ends at the first byte from @ to ~, and that byte says what it
                // does. Those other than H and J are stepped over without effect.
                std::size_t end = i + 2;
                while (end < out.size() && !(out[end] >= '@' && out[end] <= '~'))
                    ++end;
                std::string_view const parameters = out.substr(i + 2, end - i - 2);
                if (out[end] == 'H') {
                    std::size_t const semicolon = parameters.find(';');
                    // Cursor positions count from 1 in the sequence and from 0 here: parameters of
                    // 3;5 give row 2, column 4, and none at all give the top left cell.
                    cursor_row = parameters.empty() ? 0 : std::stoi(std::string(parameters.substr(0, semicolon))) - 1;
                    cursor_column = semicolon == std::string_view::npos
                        ? 0
                        : std::stoi(std::string(parameters.substr(semicolon + 1))) - 1;
                } else if (out[end] == 'J') {
                    // Forgets the sixel images too, or a later repaint would bring back pixels
                    // from before the erase.
                    erased_colour = 0;
                    std::fill(pixels.begin(), pixels.end(), erased_colour);
                    sixel_images.clear();
                }
                i = end + 1;
            } else if (kind == 'P') {
                std::size_t const end = out.find("\x1b\\", i);
                ASSERT_NE(end, std::string_view::npos);
                // Leaves out the two characters that open the sequence and stops before the two
                // that close it.
                sixel(out.substr(i + 2, end - i - 2));
                i = end + 2;
            } else if (kind == '_') {
                std::size_t const end = out.find("\x1b\\", i);
                ASSERT_NE(end, std::string_view::npos);
                kitty(out.substr(i + 2, end - i - 2));
                i = end + 2;
            } else {
                FAIL() << "unexpected escape " << kind;
            }
        }
    }

    // The pixel at (x, y) of the picture laid out at `layout`.
    std::uint32_t shown(GraphicsLayout const& layout, int x, int y) const
    {
        // The layout's row and column are cells, so they are scaled to pixels before x and y are
        // added.
        return pixels[static_cast<std::size_t>(
            (layout.row * cell_height + y) * columns * cell_width + layout.column * cell_width + x)];
    }

    // Sets one pixel and notes it under the newest sixel image, so sixel() has to add that image
    // before it calls this. The last text row counts as off limits, since the picture must stay
    // above it.
    void put(int x, int y, std::uint32_t colour)
    {
        ASSERT_TRUE(x >= 0 && y >= 0 && x < columns * cell_width && y < (rows - 1) * cell_height)
            << "pixel " << x << "," << y << " off the screen or on the last line";
        std::size_t const index = static_cast<std::size_t>(y * columns * cell_width + x);
        pixels[index] = colour;
        sixel_images.back().emplace_back(index, colour);
    }

    // The screen painted again from the latest `kept` sixel images alone,
    // as a terminal that keeps no more does when the window is uncovered.
    void repaint_keeping(std::size_t kept)
    {
        std::fill(pixels.begin(), pixels.end(), erased_colour);
        // With 10 images and 4 kept, painting starts at index 6. The comparison comes first
        // because the sizes are unsigned and the subtraction would wrap with fewer images than
        // kept. Oldest goes first, so later images cover earlier ones.
        std::size_t const first = sixel_images.size() > kept ? sixel_images.size() - kept : 0;
        for (std::size_t i = first; i < sixel_images.size(); ++i) {
            for (auto const& [index, colour] : sixel_images[i])
                pixels[index] = colour;
        }
    }

    // Reads the digits at i and leaves i on the first character after them; without a digit the
    // value is 0 and i stays put. The callers step over the separators themselves.
    static int number(std::string_view text, std::size_t& i)
    {
        int value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            value = value * 10 + (text[i++] - '0');
        return value;
    }

    // Decodes one sixel image with its top left corner at the cursor. Bits that are clear leave
    // the screen as it was, so an image covering part of the picture keeps the rest.
    void sixel(std::string_view data)
    {
        std::size_t i = data.find('q');
        ASSERT_EQ(data.substr(0, i), "9;1;0") << "1:1 pixels, transparent";
        ++i;
        ASSERT_EQ(data[i], '"');
        ++i;
        // The two numbers of the pixel aspect are read only to get past them; the width and height
        // after them bound what the image may draw.
        number(data, i);
        ++i;
        number(data, i);
        ++i;
        int const width = number(data, i);
        ++i;
        int const height = number(data, i);
        int const left = cursor_column * cell_width;
        int const top = cursor_row * cell_height;
        sixel_images.emplace_back();
        // New for each image, so an image that relies on a colour defined in an earlier one fails
        // at the check below.
        std::map<int, std::uint32_t> registers;
        std::uint32_t colour = 0;
        int x = 0;
        int band = 0;
        while (i < data.size()) {
            char const c = data[i];
            if (c == '#') {
                ++i;
                int const index = number(data, i);
                // A semicolon after the index means a definition, as in #3;2;67;33;0; without one
                // the register is selected for drawing. A definition does not change the current
                // colour here.
                if (i < data.size() && data[i] == ';') {
                    ++i;
                    EXPECT_EQ(number(data, i), 2) << "RGB";
                    int rgb[3];
                    for (int& channel : rgb) {
                        ++i;
                        // Percentages become bytes rounded down: 67 gives 170 and 33 gives 84. The
                        // expected colours in rgb_of() and as_sent() end with the same step, so
                        // the three have to change together.
                        channel = number(data, i) * 255 / 100;
                    }
                    registers[index] = std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | std::uint32_t(rgb[2]);
                } else {
                    ASSERT_TRUE(registers.count(index)) << "register " << index << " used before it is defined";
                    colour = registers[index];
                }
            } else if (c == '$') {
                // Back to the left edge of the same six lines, where the next colour is laid over
                // the pixels already set.
                x = 0;
                ++i;
            } else if (c == '-') {
                x = 0;
                band += 6;
                ++i;
            } else {
                // A run such as !5~ draws its character five times; a character without a count is
                // drawn once.
                int count = 1;
                if (c == '!') {
                    ++i;
                    count = number(data, i);
                }
                // Six pixels from top to bottom, the lowest bit on top: @ is 1 and sets only the
                // top one, ~ is 63 and sets all six.
                int const bits = data[i] - '?';
                ASSERT_TRUE(bits >= 0 && bits < 64) << "sixel " << data[i];
                for (int n = 0; n < count; ++n, ++x) {
                    for (int b = 0; b < 6; ++b) {
                        if (bits & (1 << b)) {
                            // Only bits that are set are held to the declared size, so the last
                            // six lines may reach past the height as long as nothing is drawn
                            // there.
                            ASSERT_LT(x, width);
                            ASSERT_LT(band + b, height);
                            put(left + x, top + band + b, colour);
                        }
                    }
                }
                ++i;
            }
        }
    }

    // Takes one chunk of a command. The data is decoded only when the last chunk is in, because
    // the compressed stream runs across the chunks.
    void kitty(std::string_view command)
    {
        ASSERT_EQ(command[0], 'G');
        std::size_t const semicolon = command.find(';');
        std::string_view keys = command.substr(1, semicolon - 1);
        std::map<std::string, std::string> values;
        while (!keys.empty()) {
            std::size_t const comma = keys.find(',');
            std::string_view const pair = keys.substr(0, comma);
            values[std::string(pair.substr(0, pair.find('=')))] = std::string(pair.substr(pair.find('=') + 1));
            keys = comma == std::string_view::npos ? "" : keys.substr(comma + 1);
        }
        // Only a command's first chunk has the key a. Its keys are remembered and the payload
        // starts afresh; the chunks that follow just add to it.
        if (values.count("a")) {
            m_command = values;
            m_payload.clear();
        }
        m_payload += command.substr(semicolon + 1);
        if (values["m"] == "1")
            return;
        // A copy, because looking up a missing key with [] adds it, and the remembered keys should
        // stay as they were sent.
        std::map<std::string, std::string> keys_of = m_command;
        if (keys_of["a"] == "d") {
            image.clear();
            image_width = image_height = 0;
            return;
        }
        EXPECT_EQ(keys_of["q"], "2");
        EXPECT_EQ(keys_of["f"], "24");
        EXPECT_EQ(keys_of["o"], "z");
        EXPECT_EQ(keys_of["i"], "1");
        int const width = std::stoi(keys_of["s"]);
        int const height = std::stoi(keys_of["v"]);
        std::vector<std::uint8_t> packed = base64(m_payload);
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
        // Holds the room available on the way in and the bytes written on the way out. Too much
        // data fails in uncompress(), too little at the size check after it.
        uLongf size = static_cast<uLongf>(rgb.size());
        ASSERT_EQ(uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
        ASSERT_EQ(size, rgb.size());
        int x0 = 0;
        int y0 = 0;
        // T replaces the whole image and places it at the cursor; f changes a rectangle of the
        // existing one, which must lie inside it, and leaves its place alone.
        if (keys_of["a"] == "T") {
            EXPECT_EQ(keys_of["C"], "1") << "the cursor stays";
            image_width = width;
            image_height = height;
            image.assign(static_cast<std::size_t>(width * height), 0);
            image_row = cursor_row;
            image_column = cursor_column;
        } else {
            ASSERT_EQ(keys_of["a"], "f");
            ASSERT_EQ(keys_of["r"], "1") << "the root frame is edited";
            x0 = std::stoi(keys_of["x"]);
            y0 = std::stoi(keys_of["y"]);
            ASSERT_LE(x0 + width, image_width);
            ASSERT_LE(y0 + height, image_height);
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t const* p = rgb.data() + (y * width + x) * 3;
                image[static_cast<std::size_t>((y0 + y) * image_width + x0 + x)]
                    = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
            }
    }

    static std::vector<std::uint8_t> base64(std::string_view text)
    {
        std::string_view const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::vector<std::uint8_t> bytes;
        std::uint32_t group = 0;
        int bits = 0;
        for (char const c : text) {
            if (c == '=')
                break;
            // Each digit adds six bits, and a byte is taken off the top once eight are there. For
            // Zg== the digits 25 and 32 give 1632 in 12 bits; shifted right by 4 that is 102, the
            // letter f. Older bits stay in group but are cut off by the cast.
            group = group << 6 | static_cast<std::uint32_t>(digits.find(c));
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                bytes.push_back(static_cast<std::uint8_t>(group >> bits));
            }
        }
        return bytes;
    }

    // The keys of the command being received and its payload so far; both live across calls of
    // kitty() until the next command starts.
    std::map<std::string, std::string> m_command;
    std::string m_payload;
};

// A palette colour as the screen ends up with it. With percent each channel goes to a whole
// percentage and back, which can lose a little: 85 becomes 33 percent and then 84, while 170
// survives by way of 67.
std::uint32_t rgb_of(std::uint8_t colour, bool percent)
{
    display::Rgb const c = palette[colour & 15];
    auto const level = [&](std::uint8_t v) { return percent ? std::uint32_t((v * 100 + 127) / 255 * 255 / 100) : v; };
    return level(c.red) << 16 | level(c.green) << 8 | level(c.blue);
}

// The pixels of the picture on `screen` that are not the colour, as sent, of
// the raster pixel nearest to them.
int pixels_off_the_nearest(Screen const& screen, GraphicsLayout const& layout, display::Raster const& raster)
{
    int wrong = 0;
    for (int y = 0; y < layout.height; ++y) {
        // Doubling both sides takes the middle of the pixel without fractions. Across a width of
        // 900, for instance, x = 1 gives 3 * 640 / 1800 = 1 and x = 2 gives 5 * 640 / 1800 = 1, so
        // both show raster column 1.
        int const raster_y = (2 * y + 1) * display::raster_height / (2 * layout.height);
        for (int x = 0; x < layout.width; ++x) {
            int const raster_x = (2 * x + 1) * display::raster_width / (2 * layout.width);
            // Counted rather than checked one by one, so a bad frame gives one failure and not
            // thousands.
            wrong += screen.shown(layout, x, y)
                != rgb_of(raster[static_cast<std::size_t>(raster_y * display::raster_width + raster_x)], true);
        }
    }
    return wrong;
}

TEST(PixelGraphics, SixelFramesDrawTheRasterWithNearestNeighbour)
{
    Screen screen(100, 40, 9, 18);
    GraphicsWriter writer(GraphicsProtocol::sixel, palette);
    writer.set_terminal_size(screen.columns, screen.rows, screen.cell_width, screen.cell_height);
    GraphicsLayout const layout = writer.layout();
    IntroRun run;
    for (int frame = 0; frame < 6; ++frame) {
        std::string out;
        writer.write_frame(run.raster(), out);
        ASSERT_TRUE(out.starts_with("\x1b[?2026h") && out.ends_with("\x1b[?2026l"));
        // The marks at the start and the end are eight characters each, hence 8 and 16.
        screen.play(std::string_view(out).substr(8, out.size() - 16));
        // What the screen shows once painted again from the images it keeps.
        screen.repaint_keeping(sixel_images_kept);
        EXPECT_EQ(pixels_off_the_nearest(screen, layout, run.raster()), 0) << "frame " << frame;
        for (int i = 0; i < 7; ++i)
            run.driver->run_iteration();
    }
    std::string out;
    // The run has moved on since the last frame, so this write brings the writer up to date. Only
    // the second write sees an unchanged raster, and it must not send even the marks.
    writer.write_frame(run.raster(), out);
    out.clear();
    writer.write_frame(run.raster(), out);
    EXPECT_EQ(out, "") << "nothing changed, nothing sent";
}

TEST(PixelGraphics, KittyFramesDrawTheRasterAsSharpAsTheWindow)
{
    struct Case {
        char const* what;
        int columns, rows, cell_width, cell_height;
    };
    Case const cases[] = {
        { "a fractional scale on both axes", 90, 30, 10, 20 },
        // 1280 pixels across: twice the raster, nearest neighbour alone.
        { "a whole scale across", 128, 62, 10, 16 },
    };
    for (Case const& c : cases) {
        Screen screen(c.columns, c.rows, c.cell_width, c.cell_height);
        GraphicsWriter writer(GraphicsProtocol::kitty, palette);
        writer.set_terminal_size(c.columns, c.rows, c.cell_width, c.cell_height);
        GraphicsLayout const layout = writer.layout();
        hosts::picture::PictureScaler reference;
        // The reference gets the size of the writer's own layout, so the two pictures can be
        // compared pixel by pixel.
        reference.set_up({ layout.width, layout.height }, hosts::ScaleFilter::sharp);
        std::vector<std::uint32_t> expected(static_cast<std::size_t>(layout.width * layout.height));
        auto const colours = hosts::picture::argb_colour_table(palette);
        IntroRun run;
        for (int frame = 0; frame < 4; ++frame) {
            std::string out;
            writer.write_frame(run.raster(), out);
            screen.play(std::string_view(out).substr(8, out.size() - 16));
            ASSERT_EQ(screen.image_width, layout.width) << c.what;
            ASSERT_EQ(screen.image_height, layout.height) << c.what;
            EXPECT_EQ(screen.image_row, layout.row);
            EXPECT_EQ(screen.image_column, layout.column);
            reference.draw(run.raster(), colours, expected.data(), std::size_t(layout.width) * 4);
            int wrong = 0;
            for (std::size_t i = 0; i < expected.size(); ++i)
                wrong += screen.image[i] != (expected[i] & 0xFFFFFF);
            EXPECT_EQ(wrong, 0) << c.what << ", frame " << frame;
            for (int i = 0; i < 9; ++i)
                run.driver->run_iteration();
        }
        // 128 cells of 10 pixels are 1280, twice the raster's width. x ^ 1 pairs 0 with 1 and 2
        // with 3, the two picture columns of one raster column; a blend across them would make
        // them differ.
        if (c.columns == 128) {
            ASSERT_EQ(layout.width, 2 * display::raster_width);
            // Whole factor across: every picture column is one raster column.
            for (int x = 0; x < layout.width; ++x)
                EXPECT_EQ(screen.image[static_cast<std::size_t>(300 * layout.width + x)]
                        == screen.image[static_cast<std::size_t>(300 * layout.width + (x ^ 1))],
                    true)
                    << x;
        }
    }
}

TEST(PixelGraphics, SixelWithManyRegistersIsAsSharpAsTheWindow)
{
    Screen screen(90, 30, 10, 20);
    GraphicsWriter writer(GraphicsProtocol::sixel, palette);
    // Asks for more registers than the 16 palette colours need, which leaves room for the blended
    // ones this test looks for.
    writer.set_colour_registers(1024);
    writer.set_terminal_size(screen.columns, screen.rows, screen.cell_width, screen.cell_height);
    GraphicsLayout const layout = writer.layout();
    hosts::picture::PictureScaler reference;
    reference.set_up({ layout.width, layout.height }, hosts::ScaleFilter::sharp);
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(layout.width * layout.height));
    auto const colours = hosts::picture::argb_colour_table(palette);
    // Sixel colours are percentages.
    auto const as_sent = [](std::uint32_t pixel) {
        std::uint32_t out = 0;
        for (int const shift : { 16, 8, 0 }) {
            std::uint32_t const level = pixel >> shift & 0xFF;
            out |= ((level * 100 + 127) / 255 * 255 / 100) << shift;
        }
        return out;
    };
    IntroRun run;
    int blended = 0;
    for (int frame = 0; frame < 4; ++frame) {
        std::string out;
        writer.write_frame(run.raster(), out);
        screen.play(std::string_view(out).substr(8, out.size() - 16));
        // What the screen shows once painted again from the images it keeps.
        screen.repaint_keeping(sixel_images_kept);
        reference.draw(run.raster(), colours, expected.data(), std::size_t(layout.width) * 4);
        int wrong = 0;
        for (int y = 0; y < layout.height; ++y) {
            for (int x = 0; x < layout.width; ++x) {
                std::uint32_t const want = as_sent(expected[static_cast<std::size_t>(y * layout.width + x)]);
                wrong += screen.shown(layout, x, y) != want;
                // Compared as sent, since the round trip through percentages shifts palette
                // colours as well and they would otherwise count as blended.
                bool palette_colour = false;
                for (int c = 0; c < 16; ++c)
                    palette_colour = palette_colour || want == as_sent(colours[static_cast<std::size_t>(c)]);
                blended += !palette_colour;
            }
        }
        EXPECT_EQ(wrong, 0) << "frame " << frame;
        for (int i = 0; i < 9; ++i)
            run.driver->run_iteration();
    }
    // Without this the test would also pass if writer and reference both drew plain palette
    // colours.
    EXPECT_GT(blended, 1000) << "the smooth step shows: colours between the palette's";
}

TEST(PixelGraphics, ASixelPictureOutlivesTheImagesATerminalDrops)
{
    // One star pixel moves each frame: a band or two per frame, until the
    // whole picture must go again so that it stays among the latest images.
    Screen screen(100, 40, 9, 18);
    GraphicsWriter writer(GraphicsProtocol::sixel, palette);
    writer.set_terminal_size(screen.columns, screen.rows, screen.cell_width, screen.cell_height);
    GraphicsLayout const layout = writer.layout();
    IntroRun run;
    // A copy, so that only the pixel changed below differs from one frame to the next and not
    // whatever the intro would move.
    display::Raster raster = run.raster();
    std::size_t first_size = 0;
    int small_frames = 0;
    int const frames = 40;
    for (int frame = 0; frame <= frames; ++frame) {
        if (frame > 0) {
            // Frame 1 changes row 8, column 13, frame 2 row 16, column 26. The 40 rows all differ,
            // so no pixel is changed back, and the exclusive or with 15 always gives another
            // colour.
            raster[static_cast<std::size_t>((frame * 8 % 340) * display::raster_width + frame * 13 % 640)] ^= 15;
        }
        std::string out;
        writer.write_frame(raster, out);
        if (frame == 0)
            first_size = out.size();
        else
            small_frames += out.size() * 10 < first_size;
        screen.play(std::string_view(out).substr(8, out.size() - 16));
        screen.repaint_keeping(sixel_images_kept);
        EXPECT_EQ(pixels_off_the_nearest(screen, layout, raster), 0) << "frame " << frame;
    }
    // 30 of the 40 frames have to be small, which leaves up to 10 for sending the whole picture
    // again.
    EXPECT_GE(small_frames, frames * 3 / 4) << "most frames send only the changed bands";
}

TEST(PixelGraphics, OnlyChangedBandsAreSent)
{
    GraphicsWriter writer(GraphicsProtocol::sixel, palette);
    writer.set_terminal_size(80, 45, 8, 16);  // a picture of 853x640 at cell 0,0... centred
    GraphicsLayout const layout = writer.layout();
    auto raster = std::make_unique<display::Raster>();
    std::vector<Band> const all = writer.changed_bands(*raster);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), (Band { 0, 16, 0, layout.width }));
    // Rounded up, so a last band of fewer than 16 lines is counted too.
    EXPECT_EQ(all.size(), static_cast<std::size_t>((layout.height + 15) / 16));
    std::string out;
    writer.write_frame(*raster, out);
    EXPECT_TRUE(writer.changed_bands(*raster).empty());
    // One pixel in the middle: one band of one text row, the cells around it.
    (*raster)[175 * display::raster_width + 320] = 15;
    std::vector<Band> const one = writer.changed_bands(*raster);
    ASSERT_EQ(one.size(), 1u);
    // The middle of raster row 175 on the picture's scale, where 700 is twice the raster's 350
    // rows. With a height of 480 that is 351 * 480 / 700 = 240, the first line of a band.
    int const line = (2 * 175 + 1) * layout.height / 700;
    EXPECT_EQ(one[0].first_line, line / 16 * 16);
    EXPECT_EQ(one[0].lines, 16);
    // Bands begin on a cell edge, as the cursor can only be put on whole cells; 16 pixels are two
    // cells of 8.
    EXPECT_EQ(one[0].first_pixel % 8, 0);
    EXPECT_LE(one[0].pixels, 16);
    int const column = (2 * 320 + 1) * layout.width / 1280;
    EXPECT_TRUE(column >= one[0].first_pixel && column < one[0].first_pixel + one[0].pixels);
}

}  // namespace
