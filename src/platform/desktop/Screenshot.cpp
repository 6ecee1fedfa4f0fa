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

// Reads the GL framebuffer into memory, reverses its rows, forces it opaque and encodes it as
// RGBA; the result is false for a non-positive size or a failed write.
bool WriteScreenshot(const std::string& file, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
    // Rows must follow each other without padding, because the copy below steps by exactly width *
    // 4 bytes. The setting stays in the GL state afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<unsigned char> flipped(pixels.size());
    size_t row = size_t(width) * 4;
    // With height 3, output rows 0, 1 and 2 come from GL rows 2, 1 and 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(&pixels[size_t(height - 1 - y) * row], row, &flipped[size_t(y) * row]);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;  // the window has no meaningful alpha
    if (!stbi_write_png(file.c_str(), width, height, 4, flipped.data(), static_cast<int>(row))) {
        Log::Error("cannot write screenshot " + file);
        return false;
    }
    Log::Info("screenshot written: " + file);
    return true;
}

}  // namespace engine
