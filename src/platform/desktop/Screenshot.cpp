// Back buffer to PNG with stb_image_write; GL rows run bottom-up, PNG rows top-down.
#include "platform/desktop/Screenshot.h"

#include <epoxy/gl.h>

#include <vector>

#include "platform/core/Log.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

// A multisampled back buffer is resolved into a plain one first: reading samples directly is
// refused by some drivers and would then write an empty picture.
bool ScreenshotReadPixels(int width, int height, std::vector<unsigned char>& pixels) {
    // Drains errors left by earlier GL calls, so that the check after glReadPixels reports only
    // what happened in here.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    GLuint fbo = 0, colour = 0;
    if (sampleBuffers > 0) {
        // A renderbuffer is enough, as the resolved image is only read back and never sampled.
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // Resolving samples needs source and destination rectangles of equal size, hence the
        // identical coordinates. It must run before the read binding moves to the new framebuffer.
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    }
    // Packs rows without padding, which is the layout the caller's width * 4 stride assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const bool ok = glGetError() == GL_NO_ERROR;
    if (fbo) {
        // GL_FRAMEBUFFER resets both the read and the draw binding to the window.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &colour);
    }
    return ok;
}

}  // namespace

// Call it after drawing and before the buffer swap, since the back buffer's content is undefined
// once swapped. Returns false for an empty size, a failed read or a failed write.
bool WriteScreenshot(const std::string& file, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
    if (!ScreenshotReadPixels(width, height, pixels)) {
        Log::Error("cannot read the frame for screenshot " + file);
        return false;
    }
    std::vector<unsigned char> flipped(pixels.size());
    size_t row = size_t(width) * 4;
    // With height 3, output row 0 takes GL row 2, row 1 stays in place and row 2 takes GL row 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(&pixels[size_t(height - 1 - y) * row], row, &flipped[size_t(y) * row]);
    // Alpha is the fourth byte of each pixel, so the walk starts at 3 and steps by 4.
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;  // the window has no meaningful alpha
    if (!stbi_write_png(file.c_str(), width, height, 4, flipped.data(), static_cast<int>(row))) {
        Log::Error("cannot write screenshot " + file);
        return false;
    }
    Log::Info("screenshot written: " + file);
    return true;
}

}  // namespace engine
