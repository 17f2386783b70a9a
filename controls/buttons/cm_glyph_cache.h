#pragma once
// The program's shared store of button glyphs: one image list per glyph size, slots reused.

#include <QPixmap>
#include <memory>
#include <vector>

namespace tarvix {

class TCmGlyphList {
public:
    TCmGlyphList(int width, int height) : width_(width), height_(height) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The first free slot, or a new one at the end.
    int Add(const QPixmap &image);
    void Delete(int index);
    QPixmap Image(int index) const;
    int Count() const { return int(used_.size()); }
    int UsedCount() const;

private:
    int width_;
    int height_;
    std::vector<QPixmap> images_;
    std::vector<bool> used_;
};

class TCmGlyphCache {
public:
    // Made on first use, kept to the end of the program.
    static TCmGlyphCache &Instance();
    // The first list of that size, or a new one.
    TCmGlyphList *GetList(int width, int height);
    int ListCount() const { return int(lists_.size()); }

private:
    std::vector<std::unique_ptr<TCmGlyphList>> lists_;
};

} // namespace tarvix
