// A linked GLSL program from one body of source for both targets: GLSL 3.30 core on the
// desktop, GLSL ES 3.00 where only GLES exists (the version line and precision differ).
#pragma once
#include <string>

namespace engine {

class GlProgram {
  public:
    GlProgram() = default;
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    ~GlProgram();

    // False (the compiler's log logged under `name`) when either stage or the link fails.
    bool Build(const char* name, const char* vertexBody, const char* fragmentBody, bool gles);
    void Use() const;
    int Uniform(const char* name) const;
    unsigned id() const { return program_; }
    void Release();

    // The version header for the current target.
    static std::string Header(bool gles);

  private:
    unsigned program_ = 0;
};

}  // namespace engine
