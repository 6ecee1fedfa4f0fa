// Writes the current GL back buffer to a PNG file.
#pragma once
#include <string>

namespace engine {

bool WriteScreenshot(const std::string& file, int width, int height);

}  // namespace engine
