/*
 * Turns two font files into one distance-field atlas with metrics, and answers text lookups and
 * measurements from the result. The FontAtlas constructor collects glyphs and kerning per face,
 * bakes the bitmaps on several threads, then packs them into shared pixels. Save writes that state
 * behind a stamp of the bake's parameters, and Read, used by Load and LoadShipped, takes it back
 * only if the stamp and every index check pass. Default picks between these routes once per
 * process. Font's own methods work on code points from NextCodepoint and keep advances in
 * bake-size pixels until the final scaling.
 */
#include "engine/render/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <type_traits>

namespace haul {

namespace {

// Distance-field spread: pixels of the bake size on each side of an edge.
constexpr int kPadding = 5;
constexpr unsigned char kOnEdge = 128;
// Field value lost per pixel of distance: 128 / 5 = 25.6, so a point 5 pixels outside an edge
// reaches 128 - 128 = 0, just where the padding ends.
constexpr float kDistanceScale = 128.0f / kPadding;
constexpr int kAtlasWidth = 1024;

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open the font");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Printable ASCII and the symbols UI text tends to use. Each glyph costs
// about half a millisecond to bake, so the set stays small.
std::vector<uint32_t> BakedCodepoints() {
    std::vector<uint32_t> cps;
    for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (uint32_t c :
         {0xA2u,   0xA3u,   0xA5u,   0xA9u,   0xB0u,   0xB1u,   0xB7u,   0xD7u,   0x2013u,
          0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u, 0x20ACu, 0x2212u,
          0x2190u, 0x2191u, 0x2192u, 0x2193u, 0x2605u, 0x2713u, 0x2714u, 0xFFFDu})
        cps.push_back(c);
    return cps;
}

// One glyph's bake job. It points at the face and at the glyph it fills in, so neither the faces
// nor a font's glyph vector may move while jobs are pending. stb_truetype allocates the pixels,
// and they stay null for a glyph without an outline.
struct PendingBitmap {
    const stbtt_fontinfo* face;
    int glyphId;
    float scale;
    BakedGlyph* glyph;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, xoff = 0, yoff = 0;
    int x = 0, y = 0;
};

// The distance fields are the slow part of start-up: spread them over a few
// threads (or do them here where threads cannot be made).
void BakeDistanceFields(std::vector<PendingBitmap>& jobs) {
    // Each worker takes every stride-th job: with 8 threads, worker 3 does jobs 3, 11, 19 and so
    // on. No job belongs to two workers, so they write their results without a lock.
    auto work = [&jobs](size_t first, size_t stride) {
        for (size_t i = first; i < jobs.size(); i += stride) {
            PendingBitmap& j = jobs[i];
            j.pixels = stbtt_GetGlyphSDF(j.face, j.scale, j.glyphId, kPadding, kOnEdge,
                                         kDistanceScale, &j.width, &j.height, &j.xoff, &j.yoff);
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; the clamp keeps at least this
    // thread.
    size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<std::thread> pool;
    try {
        for (size_t t = 1; t < threads; ++t) pool.emplace_back(work, t, threads);
    } catch (const std::system_error&) {
        // Fewer helpers: the jobs of the missing ones are done below.
    }
    // If starting helper 4 of 8 throws, the pool holds helpers 1 to 3 and started is 4, so strides
    // 4 to 7 run here before this thread's own stride 0.
    size_t started = pool.size() + 1;
    for (size_t t = started; t < threads; ++t) work(t, threads);
    work(0, threads);
    // The helpers hold a reference to the jobs, and the caller reads the bitmaps next, so all of
    // them must finish before this returns.
    for (std::thread& t : pool) t.join();
}

// The font info keeps pointing into the file's bytes, so the two live together and the bytes must
// stay put until the last glyph is baked.
struct LoadedFace {
    std::vector<unsigned char> file;
    stbtt_fontinfo info{};
    std::vector<int> glyphIds;  // per baked glyph
};

}  // namespace

uint32_t NextCodepoint(std::string_view text, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // The lead byte's top bits give the number of bytes that follow: 0xE2 >> 4 is 0xE, so two. A
    // stray continuation byte such as 0x82 matches no pattern and gets 0.
    size_t extra = (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 0;
    // A sequence cut off by the end of the text is malformed too. Only the lead byte is consumed,
    // so the loop in the caller still advances.
    if (extra == 0 || i + extra >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three extra
    // bytes. For E2 82 AC that leaves 2, then (2 << 6) | 2 = 0x82, then (0x82 << 6) | 0x2C =
    // 0x20AC.
    uint32_t cp = lead & (0x3Fu >> extra);
    for (size_t k = 1; k <= extra; ++k) {
        unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            // Stops on the offending byte instead of past it, so it is read as a character of its
            // own: in E2 41 42 the 'A' and 'B' survive after one U+FFFD.
            i += k;
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3Fu);
    }
    i += extra + 1;
    return cp;
}

// ASCII goes straight through a table; anything else is a binary search in the sorted code points,
// whose position also selects the glyph index in the parallel vector. Returns -1 when the font
// lacks the character.
int Font::IndexOf(uint32_t codepoint) const {
    if (codepoint < 128) return ascii_[codepoint];
    auto it = std::lower_bound(sortedCodepoints_.begin(), sortedCodepoints_.end(), codepoint);
    if (it == sortedCodepoints_.end() || *it != codepoint) return -1;
    return sortedIndices_[static_cast<size_t>(it - sortedCodepoints_.begin())];
}

// The reference points into glyphs_, which Kerning depends on to recover the glyph's index.
const BakedGlyph& Font::Glyph(uint32_t codepoint) const {
    int index = IndexOf(codepoint);
    return glyphs_[static_cast<size_t>(index >= 0 ? index : fallback_)];
}

// Both glyphs must be elements of this font's own glyphs_, as returned by Glyph: their indices
// come from their addresses, and a copy would give a meaningless one.
float Font::Kerning(const BakedGlyph& left, const BakedGlyph& right) const {
    if (kernKeys_.empty()) return 0;
    auto l = static_cast<uint32_t>(&left - glyphs_.data());
    auto r = static_cast<uint32_t>(&right - glyphs_.data());
    // Left index 3 and right index 5 make the key 3 * 65536 + 5 = 196613, the form the constructor
    // stored.
    uint32_t key = (l << 16) | r;
    auto it = std::lower_bound(kernKeys_.begin(), kernKeys_.end(), key);
    if (it == kernKeys_.end() || *it != key) return 0;
    return kernValues_[static_cast<size_t>(it - kernKeys_.begin())];
}

// Adds advances and kerning at the bake size and scales the sum once at the end. Kerning belongs
// to a pair, so the first glyph gets none.
float Font::LineWidth(std::string_view line, float size) const {
    float pen = 0;
    const BakedGlyph* previous = nullptr;
    for (size_t i = 0; i < line.size();) {
        uint32_t cp = NextCodepoint(line, i);
        if (cp == '\n') break;
        const BakedGlyph& g = Glyph(cp);
        if (previous) pen += Kerning(*previous, g);
        pen += g.advance;
        previous = &g;
    }
    return pen * size / kBakeSize;
}

Vec2 Font::Measure(std::string_view text, float size) const {
    float widest = 0;
    int lines = 0;
    size_t start = 0;
    // The <= lets an empty last line count: "a" is one line, "a\n" two, and empty text still has
    // the height of one. After the last line start is size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        widest = std::max(widest, LineWidth(text.substr(start, end - start), size));
        ++lines;
        start = end + 1;
    }
    // Every line but the last takes the line spacing; the last its own height.
    float height = LineHeight(size) * static_cast<float>(lines - 1) + Ascent(size) - Descent(size);
    return {widest, height};
}

FontAtlas::FontAtlas(const std::string& regularPath, const std::string& boldPath) {
    const std::vector<uint32_t> codepoints = BakedCodepoints();
    // The faces outlive the loop because the bitmaps baked after it still read their font data.
    LoadedFace faces[2];
    Font* fonts[2] = {&regular_, &bold_};
    const std::string* paths[2] = {&regularPath, &boldPath};
    std::vector<PendingBitmap> bitmaps;

    for (int f = 0; f < 2; ++f) {
        LoadedFace& face = faces[f];
        face.file = ReadFile(*paths[f]);
        if (!stbtt_InitFont(&face.info, face.file.data(),
                            stbtt_GetFontOffsetForIndex(face.file.data(), 0)))
            throw std::runtime_error(*paths[f] + ": not a TrueType font");
        Font& font = *fonts[f];
        float scale = stbtt_ScaleForMappingEmToPixels(&face.info, Font::kBakeSize);
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&face.info, &ascent, &descent, &gap);
        font.ascent_ = static_cast<float>(ascent) * scale;
        font.descent_ = static_cast<float>(descent) * scale;
        font.lineHeight_ = static_cast<float>(ascent - descent + gap) * scale;
        // The table has no initial values of its own, so each entry must become -1 before the
        // glyphs present are filled in.
        std::fill(std::begin(font.ascii_), std::end(font.ascii_), -1);

        font.glyphs_.reserve(codepoints.size());
        for (uint32_t cp : codepoints) {
            int id = stbtt_FindGlyphIndex(&face.info, static_cast<int>(cp));
            // Index 0 is TrueType's missing-glyph entry.
            if (id == 0) continue;  // not in this face
            BakedGlyph g;
            g.codepoint = cp;
            int advance = 0, bearing = 0;
            stbtt_GetGlyphHMetrics(&face.info, id, &advance, &bearing);
            g.advance = static_cast<float>(advance) * scale;
            font.glyphs_.push_back(g);
            // Pushed together with the glyph, so one index serves both vectors; the bitmap jobs
            // and the kerning loop rely on that.
            face.glyphIds.push_back(id);
        }
        // The lookup searches the codepoints past ASCII by halving: they go
        // in ascending order, whatever the order they were baked in.
        std::vector<std::pair<uint32_t, int>> beyondAscii;
        for (size_t i = 0; i < font.glyphs_.size(); ++i) {
            uint32_t cp = font.glyphs_[i].codepoint;
            if (cp < 128)
                font.ascii_[cp] = static_cast<int>(i);
            else
                beyondAscii.emplace_back(cp, static_cast<int>(i));
        }
        std::sort(beyondAscii.begin(), beyondAscii.end());
        for (const auto& [cp, index] : beyondAscii) {
            font.sortedCodepoints_.push_back(cp);
            font.sortedIndices_.push_back(index);
        }
        // IndexOf reads the ASCII table and the sorted vectors, so this can only come after both
        // are filled. Requiring a fallback here is what lets Glyph return a reference for any code
        // point.
        font.fallback_ = font.IndexOf(0xFFFD) >= 0 ? font.IndexOf(0xFFFD) : font.IndexOf('?');
        if (font.fallback_ < 0) throw std::runtime_error(*paths[f] + ": the font has no '?'");

        // Pointers to the glyphs are taken only now that the vector has stopped growing; a later
        // push_back could leave them dangling.
        for (size_t i = 0; i < font.glyphs_.size(); ++i)
            bitmaps.push_back({&face.info, face.glyphIds[i], scale, &font.glyphs_[i]});

        // Kerning of every pair of baked glyphs the face adjusts.
        auto count = static_cast<uint32_t>(font.glyphs_.size());
        // With the left glyph in the outer loop and the right in the inner one, the keys come out
        // in ascending order, and Kerning's binary search works without a sort.
        for (uint32_t a = 0; a < count; ++a) {
            for (uint32_t b = 0; b < count; ++b) {
                int k = stbtt_GetGlyphKernAdvance(&face.info, face.glyphIds[a], face.glyphIds[b]);
                if (k == 0) continue;
                font.kernKeys_.push_back((a << 16) | b);
                font.kernValues_.push_back(static_cast<float>(k) * scale);
            }
        }
    }

    // Runs once for both faces, when the job list is complete; the pointers gathered in order
    // below also need it to stay the same size.
    BakeDistanceFields(bitmaps);
    std::vector<PendingBitmap*> order;
    for (PendingBitmap& b : bitmaps) {
        if (!b.pixels) continue;  // nothing to draw (a space)
        BakedGlyph& g = *b.glyph;
        g.visible = true;
        // The box includes the padding around the outline, so a quad drawn from it has room for
        // the whole falloff of the field.
        g.x0 = static_cast<float>(b.xoff);
        g.y0 = static_cast<float>(b.yoff);
        g.x1 = static_cast<float>(b.xoff + b.width);
        g.y1 = static_cast<float>(b.yoff + b.height);
        order.push_back(&b);
    }

    // Shelf packing, tallest first, with a pixel of clearance around each.
    std::sort(order.begin(), order.end(),
              [](const PendingBitmap* a, const PendingBitmap* b) { return a->height > b->height; });
    // Boxes fill a shelf from left to right, and one that would not fit starts the next: at x =
    // 1000 a width of 30 gives 1031 > 1024. A shelf 50 high at y = 1 puts the next at y = 52,
    // leaving row 51 empty.
    int x = 1, y = 1, shelf = 0;
    for (PendingBitmap* b : order) {
        if (x + b->width + 1 > kAtlasWidth) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        b->x = x;
        b->y = y;
        x += b->width + 1;
        shelf = std::max(shelf, b->height);
    }
    int needed = y + shelf + 1;
    width_ = kAtlasWidth;
    // The height doubles from 64 until everything fits, so 300 needed rows give 512.
    height_ = 64;
    while (height_ < needed) height_ *= 2;
    // Zero is the value far outside a glyph, so the gaps between boxes read as empty.
    pixels_.assign(static_cast<size_t>(width_) * height_, 0);
    for (const PendingBitmap& b : bitmaps) {
        if (!b.pixels) continue;
        for (int row = 0; row < b.height; ++row)
            std::copy_n(b.pixels + row * b.width, b.width,
                        pixels_.begin() + (static_cast<size_t>(b.y + row) * width_ + b.x));
        // Atlas coordinates are fractions of the final size, so they can only be set once the
        // height is settled.
        b.glyph->u0 = static_cast<float>(b.x) / width_;
        b.glyph->v0 = static_cast<float>(b.y) / height_;
        b.glyph->u1 = static_cast<float>(b.x + b.width) / width_;
        b.glyph->v1 = static_cast<float>(b.y + b.height) / height_;
        stbtt_FreeSDF(b.pixels, nullptr);
    }
}

namespace {

// Bumped whenever the layout below or the bake (sizes, padding, glyph set) changes.
constexpr char kAtlasMagic[8] = {'H', 'A', 'U', 'L', 'F', 'N', 'T', '1'};
// Part of the stamp, so a raised number makes Read turn down every file saved before.
constexpr uint32_t kAtlasFormat = 2;

// The pixels are stored as each one's difference from the one above it (mod
// 256): a distance field changes smoothly, so the differences are small
// numbers that compress about a quarter better than the values (the browser
// build downloads the atlas gzipped).
std::vector<uint8_t> FromRowAbove(const std::vector<uint8_t>& pixels, size_t width) {
    std::vector<uint8_t> out(pixels);
    // The first row has nothing above it and stays as it is. A pixel of 10 below one of 250 is
    // stored as 10 - 250 + 256 = 16.
    for (size_t i = out.size(); i-- > width;)
        out[i] = static_cast<uint8_t>(pixels[i] - pixels[i - width]);
    return out;
}
void UndoFromRowAbove(std::vector<uint8_t>& pixels, size_t width) {
    // Must go from the top down, since each row adds the already restored row above it: 250 + 16 =
    // 266 wraps back to 10.
    for (size_t i = width; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(pixels[i] + pixels[i - width]);
}

uint64_t FileSize(const std::string& path) {
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(path, ec);
    // A file that cannot be examined counts as size 0 rather than throwing, so building a stamp
    // never fails for want of a font file.
    return ec ? 0 : static_cast<uint64_t>(size);
}

// The identity of a bake: format, parameters and the font files' sizes.
struct AtlasStamp {
    uint32_t format = kAtlasFormat;
    uint32_t padding = kPadding;
    float bakeSize = Font::kBakeSize;
    uint32_t codepoints = 0;
    // The four 4-byte fields above fill 16 bytes, so these follow without padding and the stamp
    // can be written as raw bytes.
    uint64_t regularBytes = 0, boldBytes = 0;
    bool operator==(const AtlasStamp&) const = default;
};

AtlasStamp StampFor(const std::string& regularPath, const std::string& boldPath) {
    AtlasStamp s;
    // Only the number of code points is recorded. Exchanging one symbol for another leaves it
    // equal, which is why such a change needs a new kAtlasFormat.
    s.codepoints = static_cast<uint32_t>(BakedCodepoints().size());
    s.regularBytes = FileSize(regularPath);
    s.boldBytes = FileSize(boldPath);
    return s;
}

// Writes values as their raw bytes in memory. Errors are not reported per call but stay in the
// stream's state, which Save tests at the end.
class Writer {
  public:
    explicit Writer(std::ofstream& out) : out_(out) {}
    template <class T>
    void Value(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        out_.write(reinterpret_cast<const char*>(&v), sizeof v);
    }
    template <class T>
    void Array(const std::vector<T>& v) {
        // The element count goes first as 64 bits, so three ints take 8 + 12 bytes.
        Value(static_cast<uint64_t>(v.size()));
        out_.write(reinterpret_cast<const char*>(v.data()),
                   static_cast<std::streamsize>(v.size() * sizeof(T)));
    }

  private:
    std::ofstream& out_;
};

// Reads back what Writer wrote, in the same order. It refers to the caller's bytes, which must
// outlive it, and its position never passes their end, so the subtractions below cannot wrap.
class Reader {
  public:
    explicit Reader(const std::vector<char>& bytes) : bytes_(bytes) {}
    template <class T>
    bool Value(T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (bytes_.size() - at_ < sizeof v) return false;
        std::memcpy(&v, bytes_.data() + at_, sizeof v);
        at_ += sizeof v;
        return true;
    }
    template <class T>
    bool Array(std::vector<T>& v, uint64_t limit) {
        uint64_t n = 0;
        // Dividing the bytes left avoids the overflow that multiplying a damaged count could
        // cause: with 10 bytes left, 10 / 4 = 2 ints fit and a count of 3 is refused, before
        // anything is allocated.
        if (!Value(n) || n > limit || (bytes_.size() - at_) / sizeof(T) < n) return false;
        v.resize(static_cast<size_t>(n));
        std::memcpy(v.data(), bytes_.data() + at_, static_cast<size_t>(n) * sizeof(T));
        at_ += static_cast<size_t>(n) * sizeof(T);
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

  private:
    const std::vector<char>& bytes_;
    size_t at_ = 0;
};

}  // namespace

bool FontAtlas::Save(const std::string& path, const std::string& regularPath,
                     const std::string& boldPath) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    Writer w(out);
    // Read takes the fields in exactly this order, so a change here needs the same change there
    // and a new kAtlasFormat.
    w.Value(kAtlasMagic);
    w.Value(StampFor(regularPath, boldPath));
    w.Value(width_);
    w.Value(height_);
    w.Array(FromRowAbove(pixels_, static_cast<size_t>(width_)));
    for (const Font* f : {&regular_, &bold_}) {
        w.Array(f->glyphs_);
        w.Value(f->ascii_);
        w.Array(f->sortedCodepoints_);
        w.Array(f->sortedIndices_);
        w.Array(f->kernKeys_);
        w.Array(f->kernValues_);
        w.Value(f->fallback_);
        w.Value(f->ascent_);
        w.Value(f->descent_);
        w.Value(f->lineHeight_);
    }
    // Pushes out what is still buffered, so that a write failing this late also shows in the
    // result.
    out.flush();
    return static_cast<bool>(out);
}

std::optional<FontAtlas> FontAtlas::Load(const std::string& path, const std::string& regularPath,
                                         const std::string& boldPath) {
    return Read(path, &regularPath, &boldPath);
}

std::optional<FontAtlas> FontAtlas::LoadShipped(const std::string& path) {
    // Null paths tell Read to leave the font file sizes out of the comparison.
    return Read(path, nullptr, nullptr);
}

std::optional<FontAtlas> FontAtlas::Read(const std::string& path, const std::string* regularPath,
                                         const std::string* boldPath) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Reader r(bytes);
    char magic[8] = {};
    AtlasStamp stamp;
    if (!r.Value(magic) || std::memcmp(magic, kAtlasMagic, sizeof magic) != 0) return std::nullopt;
    if (!r.Value(stamp)) return std::nullopt;
    AtlasStamp expected = StampFor(regularPath ? *regularPath : "", boldPath ? *boldPath : "");
    if (!regularPath) {
        // Shipped alone: the font files' sizes are the stamp's own.
        expected.regularBytes = stamp.regularBytes;
        expected.boldBytes = stamp.boldBytes;
    }
    // Settled before any array is read, since data from another bake may have a different layout.
    if (!(stamp == expected)) return std::nullopt;
    FontAtlas atlas;
    constexpr uint64_t kMaxEntries = 1u << 24;
    // The dimensions are checked for being positive first, so the product compared with the pixel
    // count is meaningful and the row width below is not zero.
    if (!r.Value(atlas.width_) || !r.Value(atlas.height_) || atlas.width_ <= 0 ||
        atlas.height_ <= 0 || !r.Array(atlas.pixels_, kMaxEntries) ||
        atlas.pixels_.size() != static_cast<size_t>(atlas.width_) * atlas.height_)
        return std::nullopt;
    UndoFromRowAbove(atlas.pixels_, static_cast<size_t>(atlas.width_));
    for (Font* f : {&atlas.regular_, &atlas.bold_}) {
        // Same order as in Save.
        if (!r.Array(f->glyphs_, kMaxEntries) || !r.Value(f->ascii_) ||
            !r.Array(f->sortedCodepoints_, kMaxEntries) ||
            !r.Array(f->sortedIndices_, kMaxEntries) || !r.Array(f->kernKeys_, kMaxEntries) ||
            !r.Array(f->kernValues_, kMaxEntries) || !r.Value(f->fallback_) ||
            !r.Value(f->ascent_) || !r.Value(f->descent_) || !r.Value(f->lineHeight_))
            return std::nullopt;
        for (const BakedGlyph& g : f->glyphs_) {
            unsigned char flag = 0;
            // Looks at the flag as a plain byte, because using a bool that holds anything but 0 or
            // 1 is undefined behaviour.
            std::memcpy(&flag, &g.visible, 1);
            if (flag > 1) return std::nullopt;
        }
        // Every index must land on a glyph, or a lookup would read past them.
        auto glyphs = static_cast<int>(f->glyphs_.size());
        // With no glyphs at all nothing is valid, so the fallback test below also rejects an empty
        // font.
        auto valid = [glyphs](int i) { return i >= 0 && i < glyphs; };
        if (!valid(f->fallback_) || f->sortedCodepoints_.size() != f->sortedIndices_.size() ||
            !std::is_sorted(f->sortedCodepoints_.begin(), f->sortedCodepoints_.end()) ||
            f->kernKeys_.size() != f->kernValues_.size() ||
            !std::all_of(f->sortedIndices_.begin(), f->sortedIndices_.end(), valid) ||
            !std::all_of(std::begin(f->ascii_), std::end(f->ascii_),
                         [&](int i) { return i == -1 || valid(i); }))
            return std::nullopt;
    }
    // Leftover bytes mean the file is not what Save wrote.
    if (!r.AtEnd()) return std::nullopt;
    return atlas;
}

const FontAtlas& FontAtlas::Default() {
#if defined(HAUL_FONT_ATLAS_SHIPPED)
    // The browser build packages the atlas instead of the two font files.
    static const FontAtlas atlas = [] {
        std::optional<FontAtlas> shipped = LoadShipped(HAUL_FONT_ATLAS_SHIPPED);
        if (!shipped)
            throw std::runtime_error(std::string(HAUL_FONT_ATLAS_SHIPPED) +
                                     ": the font atlas is missing or damaged");
        return std::move(*shipped);
    }();
#elif defined(HAUL_FONT_ATLAS_PATH)
    // A function-local static is set up once even if several threads arrive together. A missing or
    // outdated atlas is no error here: the fonts are baked instead, which only takes longer.
    static const FontAtlas atlas = [] {
        if (std::optional<FontAtlas> baked =
                Load(HAUL_FONT_ATLAS_PATH, HAUL_FONT_PATH, HAUL_FONT_BOLD_PATH))
            return std::move(*baked);
        return FontAtlas(HAUL_FONT_PATH, HAUL_FONT_BOLD_PATH);
    }();
#else
    static const FontAtlas atlas(HAUL_FONT_PATH, HAUL_FONT_BOLD_PATH);
#endif
    return atlas;
}

const std::vector<ImageLevel>& FontAtlas::DefaultSmallerLevels() {
    // Calling Default inside the initialiser makes sure the atlas exists before its levels are
    // computed.
    static const std::vector<ImageLevel> levels = [] {
        const FontAtlas& atlas = Default();
        return SmallerLevels(atlas.pixels().data(), atlas.width(), atlas.height(), 1);
    }();
    return levels;
}

}  // namespace haul
