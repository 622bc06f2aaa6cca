// The contact sheet: one frame from the middle of each scene, shrunk, in a
// grid, each labelled with its scene number and music time.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

// Music times of the frames the sheet shows: the middle of each scene of the
// schedule, seconds.
std::vector<double> SheetTimes();

class ContactSheet {
public:
    static constexpr int kColumns = 5;
    static constexpr int kShrink = 4;  // each thumbnail is 1/4 of the screen's width and height

    // A sheet with room for `count` thumbnails of screens `screenW` x `screenH` pixels.
    ContactSheet(int count, int screenW, int screenH);
    ~ContactSheet();
    ContactSheet(const ContactSheet&) = delete;
    ContactSheet& operator=(const ContactSheet&) = delete;

    // Shrinks the screen into cell `index` and writes the label under it.
    void Place(int index, SDL_Surface* screen, const std::string& label);
    SDL_Surface* surface() const { return sheet_; }

private:
    SDL_Rect Cell(int index) const;
    int thumbW_;
    int thumbH_;
    SDL_Surface* sheet_;
};

// "scene 5 103.0 s"
std::string SheetLabel(int scene, double seconds);
// Writes `text` at (x, y) in the sheet's small bitmap font, `scale` pixels per
// font dot; characters outside the font (digits, '.', ':', '-', space and the
// lower-case letters a to z) are left blank.
void DrawLabel(SDL_Surface* surface, int x, int y, const std::string& text, Uint32 colour, int scale);
