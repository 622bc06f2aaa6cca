/*
 * Lays out a grid of shrunken screens with a text label under each and draws it into one surface
 * that ContactSheet owns. The constructor sizes and clears that surface, then each Place call
 * averages a screen down into its cell and has DrawLabel stamp the text from the built-in dot
 * font. SheetTimes and SheetLabel supply the moments and captions; producing the screens
 * themselves is left to the caller. Pixels are read and written directly as 32-bit values, so both
 * the sheet and the screens must have that depth.
 */
#include "programs/capture/sheet.h"

#include <cstdint>
#include <cstdio>

#include "media/display_format.h"
#include "show/schedule.h"

namespace {

constexpr int kMargin = 8;       // pixels around and between cells
constexpr int kLabelGap = 4;     // pixels between a thumbnail and its label
constexpr int kLabelScale = 2;   // pixels per font dot
constexpr int kGlyphW = 5;       // font dots
constexpr int kGlyphH = 7;       // font dots
constexpr int kGlyphAdvance = kGlyphW + 1;  // font dots
constexpr Uint8 kBackground[3] = {32, 32, 40};
constexpr Uint8 kInk[3] = {235, 235, 235};

// One character as a dot pattern, one byte per row, of which only the low five bits are used.
struct Glyph {
    char c;
    uint8_t rows[kGlyphH];  // top row first; bit 4 is the leftmost dot
};

// FindGlyph searches by character, so the order of entries does not matter and a new character
// needs only a new entry.
constexpr Glyph kFont[] = {
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {':', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000}},
    {'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
    {'a', {0b00000, 0b00000, 0b01110, 0b00001, 0b01111, 0b10001, 0b01111}},
    {'b', {0b10000, 0b10000, 0b10110, 0b11001, 0b10001, 0b10001, 0b11110}},
    {'c', {0b00000, 0b00000, 0b01110, 0b10000, 0b10000, 0b10001, 0b01110}},
    {'d', {0b00001, 0b00001, 0b01101, 0b10011, 0b10001, 0b10001, 0b01111}},
    {'e', {0b00000, 0b00000, 0b01110, 0b10001, 0b11111, 0b10000, 0b01110}},
    {'f', {0b00110, 0b01001, 0b01000, 0b11100, 0b01000, 0b01000, 0b01000}},
    {'g', {0b00000, 0b01111, 0b10001, 0b10001, 0b01111, 0b00001, 0b01110}},
    {'h', {0b10000, 0b10000, 0b10110, 0b11001, 0b10001, 0b10001, 0b10001}},
    {'i', {0b00100, 0b00000, 0b01100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'j', {0b00010, 0b00000, 0b00110, 0b00010, 0b00010, 0b10010, 0b01100}},
    {'k', {0b10000, 0b10000, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010}},
    {'l', {0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'m', {0b00000, 0b00000, 0b11010, 0b10101, 0b10101, 0b10001, 0b10001}},
    {'n', {0b00000, 0b00000, 0b10110, 0b11001, 0b10001, 0b10001, 0b10001}},
    {'o', {0b00000, 0b00000, 0b01110, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'p', {0b00000, 0b00000, 0b11110, 0b10001, 0b11110, 0b10000, 0b10000}},
    {'q', {0b00000, 0b00000, 0b01101, 0b10011, 0b01111, 0b00001, 0b00001}},
    {'r', {0b00000, 0b00000, 0b10110, 0b11001, 0b10000, 0b10000, 0b10000}},
    {'s', {0b00000, 0b00000, 0b01110, 0b10000, 0b01110, 0b00001, 0b11110}},
    {'t', {0b01000, 0b01000, 0b11100, 0b01000, 0b01000, 0b01001, 0b00110}},
    {'u', {0b00000, 0b00000, 0b10001, 0b10001, 0b10001, 0b10011, 0b01101}},
    {'v', {0b00000, 0b00000, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100}},
    {'w', {0b00000, 0b00000, 0b10001, 0b10001, 0b10101, 0b10101, 0b01010}},
    {'x', {0b00000, 0b00000, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001}},
    {'y', {0b00000, 0b00000, 0b10001, 0b10001, 0b01111, 0b00001, 0b01110}},
    {'z', {0b00000, 0b00000, 0b11111, 0b00010, 0b00100, 0b01000, 0b11111}},
};

// Returns null for a character without an entry, the space included; DrawLabel depends on that to
// leave a gap.
const Glyph* FindGlyph(char c)
{
    for (const Glyph& glyph : kFont) {
        if (glyph.c == c)
            return &glyph;
    }
    return nullptr;
}

Uint32 MapColour(SDL_Surface* surface, const Uint8 (&rgb)[3])
{
    return SDL_MapRGB(surface->format, rgb[0], rgb[1], rgb[2]);
}

// The pitch counts bytes, so the row offset is added before the cast to 32-bit pixels. Coordinates
// are not checked: callers must stay inside the surface.
Uint32& PixelRef(SDL_Surface* surface, int x, int y)
{
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch)[x];
}

// The average of the shrink x shrink block of `screen` at (x, y), rounded.
Uint32 BoxAverage(SDL_Surface* screen, int x, int y, int shrink, SDL_PixelFormat* to)
{
    int sum[3] = {0, 0, 0};
    for (int dy = 0; dy < shrink; ++dy) {
        for (int dx = 0; dx < shrink; ++dx) {
            Uint8 r, g, b;
            // Channels are unpacked by the screen's own format and repacked by the target's, so
            // the two layouts may differ.
            SDL_GetRGB(PixelRef(screen, x + dx, y + dy), screen->format, &r, &g, &b);
            sum[0] += r;
            sum[1] += g;
            sum[2] += b;
        }
    }
    // Adding half the divisor rounds to nearest: with 16 pixels, a sum of 40 gives (40 + 8) / 16 =
    // 3, where plain division gives 2. A full 4080 still gives 255, so the byte casts lose
    // nothing.
    int n = shrink * shrink;
    return SDL_MapRGB(to, static_cast<Uint8>((sum[0] + n / 2) / n), static_cast<Uint8>((sum[1] + n / 2) / n),
                      static_cast<Uint8>((sum[2] + n / 2) / n));
}

}  // namespace

// Entry i belongs to scene i; a scene running from 90 to 110 s yields 100.
std::vector<double> SheetTimes()
{
    std::vector<double> times;
    for (int scene = 0; scene < kSceneCount; ++scene)
        times.push_back((SceneStartSeconds(scene) + SceneEndSeconds(scene)) / 2);
    return times;
}

std::string SheetLabel(int scene, double seconds)
{
    char text[48];
    std::snprintf(text, sizeof text, "scene %d %.1f s", scene, seconds);
    return text;
}

void DrawLabel(SDL_Surface* surface, int x, int y, const std::string& text, Uint32 colour, int scale)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph* glyph = FindGlyph(text[i]);
        if (glyph == nullptr)
            continue;
        // The position comes from the character's index, so skipped characters still take up their
        // width. At scale 2 each takes 12 pixels, and a 16-character label spans 190, within a
        // 200-pixel thumbnail.
        int left = x + static_cast<int>(i) * kGlyphAdvance * scale;
        for (int row = 0; row < kGlyphH; ++row) {
            for (int col = 0; col < kGlyphW; ++col) {
                // Column 0 tests bit 4 and column 4 tests bit 0, which draws the row from left to
                // right.
                if ((glyph->rows[row] >> (kGlyphW - 1 - col) & 1) == 0)
                    continue;
                SDL_Rect dot = {static_cast<Sint16>(left + col * scale), static_cast<Sint16>(y + row * scale),
                                static_cast<Uint16>(scale), static_cast<Uint16>(scale)};
                SDL_FillRect(surface, &dot, colour);
            }
        }
    }
}

// The divisions drop any remainder, so a screen width or height that is not a multiple of kShrink
// loses its last few pixels and Place never reads past the edge.
ContactSheet::ContactSheet(int count, int screenW, int screenH)
    : thumbW_(screenW / kShrink), thumbH_(screenH / kShrink)
{
    // Rounds up so that a partly filled last row gets its space: 11 cells in 5 columns need (11 +
    // 4) / 5 = 3 rows.
    int rows = (count + kColumns - 1) / kColumns;
    int cellH = thumbH_ + kLabelGap + kGlyphH * kLabelScale + kMargin;
    sheet_ = MakeDisplaySurface(kMargin + kColumns * (thumbW_ + kMargin), kMargin + rows * cellH);
    SDL_FillRect(sheet_, nullptr, MapColour(sheet_, kBackground));
}

// Frees the surface that surface() hands out, so that pointer must not be used after the sheet is
// gone.
ContactSheet::~ContactSheet()
{
    SDL_FreeSurface(sheet_);
}

SDL_Rect ContactSheet::Cell(int index) const
{
    // Must match the height used in the constructor, or the lower rows would run off the sheet.
    // For an 800 x 600 screen it is 150 + 4 + 14 + 8 = 176, which puts cell 7 (column 2, row 1) at
    // x = 424, y = 184.
    int cellH = thumbH_ + kLabelGap + kGlyphH * kLabelScale + kMargin;
    int x = kMargin + (index % kColumns) * (thumbW_ + kMargin);
    int y = kMargin + (index / kColumns) * cellH;
    return {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(thumbW_),
            static_cast<Uint16>(thumbH_)};
}

// The index must be below the count given to the constructor, and the screen at least as large as
// the size given there. The thumbnail replaces what was in the cell, but the label only adds ink,
// so each cell is meant to be filled once.
void ContactSheet::Place(int index, SDL_Surface* screen, const std::string& label)
{
    SDL_Rect cell = Cell(index);
    for (int y = 0; y < thumbH_; ++y) {
        for (int x = 0; x < thumbW_; ++x)
            PixelRef(sheet_, cell.x + x, cell.y + y) = BoxAverage(screen, x * kShrink, y * kShrink, kShrink, sheet_->format);
    }
    DrawLabel(sheet_, cell.x, cell.y + thumbH_ + kLabelGap, label, MapColour(sheet_, kInk), kLabelScale);
}
