#pragma once
#include <cstdint>

// The primitive types the draw functions send, each drawn as OpenGL's primitive of that name.
enum class Primitive : uint8_t { Points, Lines, Triangles, Quads };
// The OpenGL mode (GL_POINTS ...) of a primitive type.
unsigned GlMode(Primitive primitive);

// One corner as the draw functions compute it: window pixels, texture coordinates (unused
// when untextured) and the packed colour 0xRRGGBBAA.
struct DrawCorner {
    int32_t x, y;
    float s, t;
    uint32_t color;
};

// One vertex of a batch, in the client vertex arrays' layout. Positions are the corners'
// integers converted to float exactly as OpenGL converts glVertex2i's arguments, or the
// transformed positions; colours are the four bytes glColor4ubv would be given.
struct BatchVertex {
    float x, y;
    float s, t;
    float color[4];
};

// What a batch's vertices share: every primitive of one batch is drawn with the same state.
// Blend mode and destination change seldom: the renderer sends the batch when they do. The
// transform is applied to the vertices themselves.
struct BatchKey {
    Primitive primitive;
    uint32_t texture;  // OpenGL name; 0 draws untextured
    bool operator==(const BatchKey& o) const {
        return primitive == o.primitive && texture == o.texture;
    }
};

// Vertices waiting to be drawn, in the order they were appended, with one OpenGL draw call.
// The buffer is part of the object, so appending never allocates.
//
// The vertices are divided into runs, each drawn as a draw of its own within that one call
// (glMultiDrawArrays): Mesa sends every primitive of a draw through its clipping stage as
// soon as one vertex of the draw lies outside the window, and rasterises a quad there a
// little differently (another diagonal, other rounding). A primitive that the unbatched path
// draws on its own and that may reach beyond the window is therefore appended "alone", as
// a run of its own; everything else joins the open run.
class DrawBatch {
public:
    // A multiple of 2, 3 and 4, so that a full batch holds whole primitives of any type.
    static constexpr int kCapacity = 12288;
    // Every run holds at least one quad, and only quads start runs of their own.
    static constexpr int kMaxRuns = kCapacity / 4;

    bool empty() const { return count_ == 0; }
    int count() const { return count_; }
    const BatchKey& key() const { return key_; }
    const BatchVertex* vertices() const { return vertices_; }
    bool uses(uint32_t texture) const { return count_ > 0 && key_.texture == texture; }

    int runCount() const { return runs_; }
    const int32_t* runFirsts() const { return runFirsts_; }
    const int32_t* runCounts() const { return runCounts_; }

    // Whether n more vertices drawn with key can join the batch as it is.
    bool accepts(const BatchKey& key, int n) const {
        return count_ > 0 && key_ == key && count_ + n <= kCapacity;
    }
    // Room for n vertices at the end; an empty batch takes on the key. The caller has made
    // sure they fit (accepts, or an empty batch and n <= kCapacity). Only quads come alone.
    BatchVertex* append(const BatchKey& key, int n, bool alone) {
        if (count_ == 0) {
            key_ = key;
            runs_ = 0;
        }
        if (runs_ == 0 || alone || !runOpen_) {
            runFirsts_[runs_] = count_;
            runCounts_[runs_] = 0;
            ++runs_;
        }
        runCounts_[runs_ - 1] += n;
        runOpen_ = !alone;
        BatchVertex* room = vertices_ + count_;
        count_ += n;
        return room;
    }
    void clear() { count_ = 0; }

private:
    BatchKey key_{Primitive::Points, 0};
    int count_ = 0;
    int runs_ = 0;
    bool runOpen_ = false;
    int32_t runFirsts_[kMaxRuns];
    int32_t runCounts_[kMaxRuns];
    BatchVertex vertices_[kCapacity];
};
