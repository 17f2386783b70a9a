/*
 * Keeps button images in lists, one list per image size, and reuses freed slots. A caller gets the
 * list for its size from the cache, stores an image there and refers to it by the returned index.
 */
#include "controls/buttons/cm_glyph_cache.h"

#include <algorithm>

namespace tarvix {

int TCmGlyphList::Add(const QPixmap &image)
{
    const auto free = std::find(used_.begin(), used_.end(), false);
    const int index = int(free - used_.begin());
    if (free == used_.end()) {
        images_.push_back(image);
        used_.push_back(true);
    } else {
        images_[index] = image;
        used_[index] = true;
    }
    return index;
}

void TCmGlyphList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // The slot is emptied, not erased, so higher indexes stay valid; after deleting 1 of 0 to 2,
    // the next Add returns 1.
    used_[index] = false;
    images_[index] = QPixmap();
}

QPixmap TCmGlyphList::Image(int index) const
{
    return index >= 0 && index < Count() ? images_[index] : QPixmap();
}

int TCmGlyphList::UsedCount() const
{
    return int(std::count(used_.begin(), used_.end(), true));
}

TCmGlyphCache &TCmGlyphCache::Instance()
{
    static TCmGlyphCache cache;
    return cache;
}

TCmGlyphList *TCmGlyphCache::GetList(int width, int height)
{
    for (const auto &list : lists_)
        if (list->Width() == width && list->Height() == height)
            return list.get();
    // Holding the lists by unique_ptr keeps returned pointers valid when the vector grows.
    lists_.push_back(std::make_unique<TCmGlyphList>(width, height));
    return lists_.back().get();
}

} // namespace tarvix
