// Shader compilation with readable failures.
#include "platform/desktop/GlProgram.h"

#include <epoxy/gl.h>

#include <vector>

#include "platform/core/Log.h"

namespace engine {
namespace {

// Turns a vertex and a fragment body into one linked program and logs the driver's text when a
// step fails. Build drops the previous program, puts the same version header before both bodies,
// compiles each through this helper, which returns 0 on failure, and links the pair. After a
// failed stage or link program_ is 0.
GLuint GlProgramCompile(const char* name, GLenum stage, const std::string& source) {
    GLuint s = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one zeroed byte, so log.data() is a terminated string even when the driver
        // reports length 0.
        std::vector<char> log(size_t(len > 1 ? len : 1), '\0');
        glGetShaderInfoLog(s, len, nullptr, log.data());
        Log::Error(std::string("shader '") + name +
                   (stage == GL_VERTEX_SHADER ? "' vertex: " : "' fragment: ") + log.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GlProgram::~GlProgram() {
    Release();
}

void GlProgram::Release() {
    // Zeroing the id lets Build, its link failure path and the destructor all call this without
    // deleting twice.
    if (program_) glDeleteProgram(program_);
    program_ = 0;
}

std::string GlProgram::Header(bool gles) {
    return gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
}

bool GlProgram::Build(const char* name, const char* vertexBody, const char* fragmentBody, bool gles) {
    Release();
    const std::string header = Header(gles);
    GLuint vs = GlProgramCompile(name, GL_VERTEX_SHADER, header + vertexBody);
    GLuint fs = GlProgramCompile(name, GL_FRAGMENT_SHADER, header + fragmentBody);
    // Checked only after both stages were compiled, so errors in both reach the log in one run.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // An attached shader is only marked for deletion here and lives on until the program goes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(size_t(len > 1 ? len : 1), '\0');
        glGetProgramInfoLog(program_, len, nullptr, log.data());
        Log::Error(std::string("shader '") + name + "' link: " + log.data());
        Release();
        return false;
    }
    return true;
}

void GlProgram::Use() const {
    glUseProgram(program_);
}

int GlProgram::Uniform(const char* name) const {
    return glGetUniformLocation(program_, name);
}

}  // namespace engine
