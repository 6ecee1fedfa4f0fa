// The shaders: sky gradient, instanced lit meshes with runner limb motion and sun shadows, the
// sun's depth map, blob shadows, distance-field text, billboard particles and the UI (rects,
// rounded rects, procedural icons, text) in one program.
#include "platform/desktop/GlShaderSource.h"

namespace engine::GlShaderSource {

// The distance fog every lit, fogged program shares (its uniforms with it): 0 near, 1 at the far
// end, 0 everywhere with the fog off.
#define TG_FOG_GLSL                                                                               \
    "uniform vec3 uEye;\n"                                                                        \
    "uniform vec3 uFog;  // start, end, on\n"                                                     \
    "float FogAmount(vec3 world) {\n"                                                             \
    "    if (uFog.z < 0.5) return 0.0;\n"                                                         \
    "    return clamp((length(world - uEye) - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);\n" \
    "}\n"

// Vertex ids 0, 1 and 2 give corners (-1,-1), (3,-1) and (-1,3), so the triangle covers the screen
// without a vertex buffer. The ray is left multiplied by far.w, since dividing per corner would
// break its linear interpolation; the fragment shader uses only a ratio of its components, so the
// length does not matter. Depth lands exactly on the far plane, where a strict less-than test
// against a buffer cleared to 1 would reject it.
const char* const kSkyVertex = R"(
uniform mat4 uInvViewProj;
uniform vec3 uEye;
out vec3 vRay;
void main() {
    // One triangle covering the screen; the ray through each corner is linear across it.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
    vRay = far.xyz - uEye * far.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// With uTopSlope 0.5, a ray of slope 0.1 gives t = 0.2: the gradient is about 10% of the way to
// uTop, and with fog on about 61% of that gradient shows over 39% horizon colour. Below the
// horizon t clamps to 0, leaving pure fog colour, or uBottom with fog off. The 1e-5 floor keeps a
// ray pointing straight up from dividing by zero, and uTopSlope must be above zero for the same
// reason. The noise spans half an 8-bit step either way, so it breaks up bands without shifting
// the average colour.
const char* const kSkyFragment = R"(
in vec3 vRay;
uniform vec4 uTop;
uniform vec4 uBottom;
uniform vec4 uHorizon;   // the fog colour; w = 1 when fog is on
uniform float uTopSlope; // rise over run of the screen's top edge
layout(location = 0) out vec4 oColor;
void main() {
    // By elevation, not screen height: the horizon is where far geometry fades into fog, so the
    // sky starts from the fog colour there and no seam shows whatever the camera's pitch.
    float slope = vRay.y / max(length(vRay.xz), 1e-5);
    float t = clamp(slope / uTopSlope, 0.0, 1.0);
    vec3 c = mix(uBottom.rgb, uTop.rgb, smoothstep(0.0, 1.0, t));
    if (uHorizon.w > 0.5) c = mix(uHorizon.rgb, c, smoothstep(0.0, 0.35, t));
    // Half a step of noise hides the 8-bit bands of a gentle gradient.
    float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))) - 0.5;
    oColor = vec4(c + noise / 255.0, 1.0);
}
)";

// Posing happens in model space, before the instance matrix, so motion scales with the figure.
// Order matters: a limb turns about its joint (height aRig.x, depth aRig.y), then the bob lifts
// the vertex, then the lean tips everything about the feet towards +z, keeping limbs attached. The
// ramp reaches full after a quarter of the time unit: 0.1 into running it is 0.4, so the lean is
// 0.056 rather than 0.14 radians. Idle bob skips part 1, which stays planted. The normal shortcut
// needs perpendicular, non-zero matrix columns: a scale of 2 gives 2 / 4 = 1/2, the inverse scale.
// Its length is left to the fragment shader.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aRig;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iPose;
uniform mat4 uViewProj;
uniform vec4 uRig;  // height, floor, -, enabled
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;

mat3 RotX(float a) {
    float c = cos(a), s = sin(a);
    return mat3(1.0, 0.0, 0.0, 0.0, c, s, 0.0, -s, c);
}

// The figure's motion from its rig (aRig) and the instance's pose (iPose: state, time, time in
// state, on): limbs swing about their joints, the whole bobs and leans from the feet.
void PoseFigure(inout vec3 p, inout vec3 n) {
    float h = uRig.x;
    int part = int(aRig.w + 0.5);
    float sgn = aRig.z;
    float state = iPose.x, t = iPose.y;
    float ramp = clamp(iPose.z * 4.0, 0.0, 1.0);
    float swing = 0.0, bob = 0.0, lean = 0.0;
    if (state > 0.5 && state < 1.5) {  // running
        float ph = t * 10.0;
        if (part == 1) swing = sgn * 0.8 * sin(ph);
        if (part == 2) swing = sgn * 0.9 * sin(ph);
        swing *= ramp;
        bob = abs(sin(ph)) * 0.06 * h * ramp;
        lean = 0.14 * ramp;
    } else if (state < 0.5) {  // idle: breathing
        float b = sin(t * 2.5);
        if (part == 2) swing = sgn * 0.06 * b;
        if (part != 1) bob = (0.5 + 0.5 * b) * 0.015 * h;
    } else {  // cheering: arms up, hopping
        float ph = t * 9.0;
        if (part == 2) swing = -2.7 + 0.25 * sin(ph + sgn);
        bob = abs(sin(ph * 0.5)) * 0.12 * h * ramp;
    }
    if (part == 1 || part == 2) {
        vec3 pivot = vec3(p.x, aRig.x, aRig.y);
        mat3 r = RotX(swing);
        p = pivot + r * (p - pivot);
        n = r * n;
    }
    p.y += bob;
    vec3 feet = vec3(0.0, uRig.y, 0.0);
    mat3 l = RotX(lean);
    p = feet + l * (p - feet);
    n = l * n;
}

void main() {
    vec3 p = aPos;
    vec3 n = aNormal;
    if (uRig.w > 0.5 && iPose.w > 0.5) PoseFigure(p, n);
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(p, 1.0);
    vWorld = w.xyz;
    // A squashed or stretched part needs the inverse transpose: for rotation times scale that is the
    // matrix with each column divided by its squared length, far cheaper than inverse() per vertex.
    mat3 r = mat3(m);
    vNormal = r * (n / vec3(dot(r[0], r[0]), dot(r[1], r[1]), dot(r[2], r[2])));
    vColor = iColor;
    gl_Position = uViewProj * w;
}
)";

// SUN_SHADOWS must be defined ahead of this text to compile the shadowed variant; otherwise
// SunLight is constantly 1. The lookup point is pushed along the normal so a surface does not
// shadow itself. With two of four taps lit and 0.4 sunlight kept, the result is 0.4 + 0.6 * 0.5 =
// 0.7; with a reach of 50 the fade starts at 40. Shadow scales only the sun term, never the
// ambient. Squared half-Lambert gives 1 facing the sun, 0.25 side-on and 0 facing away, provided
// uLightDir has unit length. Unlit colours still take fog, and opaque ones write alpha 1 whatever
// the instance's alpha.
const char* const kMeshFragment = TG_FOG_GLSL R"(
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
uniform vec3 uLightDir;    // the way the light travels
uniform vec3 uLightColor;  // colour times intensity
uniform vec3 uAmbient;
uniform vec4 uFogColor;
uniform vec2 uMode;        // unlit, transparent
layout(location = 0) out vec4 oColor;

#ifdef SUN_SHADOWS
uniform highp sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;  // world to map coordinates and depth, 0..1
uniform vec4 uShadow;        // normal offset, sunlight kept in shadow, tap spacing in uv, reach
#endif

// The share of sunlight reaching this point, from four filtered taps of the sun's depth map;
// outside the map everything is lit, and shadows fade out before the map's reach ends.
float SunLight(vec3 n) {
#ifdef SUN_SHADOWS
    vec4 s = uShadowMatrix * vec4(vWorld + n * uShadow.x, 1.0);
    vec3 c = s.xyz / s.w;
    if (any(lessThan(c, vec3(0.0))) || any(greaterThan(c, vec3(1.0)))) return 1.0;
    float o = uShadow.z;
    float lit = texture(uShadowMap, c + vec3(-o, -o, 0.0)) + texture(uShadowMap, c + vec3(o, -o, 0.0)) +
                texture(uShadowMap, c + vec3(-o, o, 0.0)) + texture(uShadowMap, c + vec3(o, o, 0.0));
    float fade = smoothstep(0.8 * uShadow.w, uShadow.w, length(vWorld - uEye));
    return mix(uShadow.y, 1.0, max(lit * 0.25, fade));
#else
    return 1.0;
#endif
}

void main() {
    vec3 n = normalize(vNormal);
    vec3 c;
    if (uMode.x > 0.5) {
        c = vColor.rgb;
    } else {
        // Half-Lambert keeps the shadow side soft, as a toy-like look wants.
        float d = dot(n, -uLightDir) * 0.5 + 0.5;
        float sky = n.y * 0.5 + 0.5;
        c = vColor.rgb * (uAmbient * (0.6 + 0.3 * sky) + uLightColor * d * d * 0.6 * SunLight(n));
    }
    c = mix(c, uFogColor.rgb, FogAmount(vWorld));
    oColor = vec4(c, uMode.y > 0.5 ? vColor.a : 1.0);
}
)";

// The mesh vertex shader draws the sun's depth map too (so casters keep their pose); depth is
// all it needs.
const char* const kShadowCasterFragment = R"(
void main() {}
)";

// The disc lies flat in the XZ plane, so aCorner.y runs along world Z; uLift raises it off the
// ground to keep the two from fighting over depth. Centre (3,0,4), radius 0.5, lift 0.02 and
// corner (1,-1) give (3.5, 0.02, 3.5). Corners must span -1 to 1, because the fragment shader
// takes distance 1 from the centre as the rim.
const char* const kBlobVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iDisc;  // centre on the ground, radius
uniform mat4 uViewProj;
uniform float uLift;
out vec2 vCorner;
out vec3 vWorld;
void main() {
    vec3 w = iDisc.xyz + vec3(aCorner.x * iDisc.w, uLift, aCorner.y * iDisc.w);
    vCorner = aCorner;
    vWorld = w;
    gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// Full strength holds out to 0.3 of the radius, then falls smoothly to nothing at the rim. With
// uStrength 0.4, r = 0.65 is halfway down the falloff and gives 0.2; half fog makes that 0.1. The
// discard threshold is about one 8-bit step, and it also drops the quad's corners, where r passes
// 1.
const char* const kBlobFragment = TG_FOG_GLSL R"(
in vec2 vCorner;
in vec3 vWorld;
uniform float uStrength;
layout(location = 0) out vec4 oColor;
void main() {
    float r = length(vCorner);
    float a = uStrength * (1.0 - smoothstep(0.3, 1.0, r));
    a *= 1.0 - FogAmount(vWorld);  // fogged ground is fog, and fog casts no shadow
    if (a < 0.004) discard;
    oColor = vec4(0.0, 0.0, 0.0, a);
}
)";

// Darkens by the blob mask kept in the destination alpha and sets alpha back to opaque.
const char* const kBlobResolveVertex = R"(
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The colour is constant, so the darkening comes entirely from the blend state, which has to weigh
// the existing picture by the destination alpha. Drawn with blending off, this pass would paint
// the whole screen black.
const char* const kBlobResolveFragment = R"(
layout(location = 0) out vec4 oColor;
void main() {
    oColor = vec4(0.0, 0.0, 0.0, 1.0);
}
)";

// Glyph corners arrive already in world space, so there is no model matrix and labels at different
// places and in different colours can share one draw. The attributes follow TextVertex in order, 3
// + 2 + 4 + 4 floats; a change to that struct needs the same change here and in the attribute
// setup.
const char* const kTextVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aOutline;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec4 vOutline;
out vec3 vWorld;
void main() {
    vUv = aUv;
    vColor = aColor;
    vOutline = aOutline;
    vWorld = aPos;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* const kTextFragment = TG_FOG_GLSL R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
in vec3 vWorld;
uniform sampler2D uFont;
uniform float uEdge;
uniform float uOutline;  // in field units
uniform vec4 uFogColor;
layout(location = 0) out vec4 oColor;
void main() {
    float d = texture(uFont, vUv).r;
    float w = max(fwidth(d) * 0.75, 1e-3);
    float fill = smoothstep(uEdge - w, uEdge + w, d) * vColor.a;
    float line = smoothstep(uEdge - uOutline - 2.0 * w, uEdge - uOutline + w, d) * vOutline.a;
    float a = fill + line * (1.0 - fill);
    if (a < 0.01) discard;
    vec3 c = (vColor.rgb * fill + vOutline.rgb * line * (1.0 - fill)) / a;
    c = mix(c, uFogColor.rgb, FogAmount(vWorld));
    oColor = vec4(c, a);
}
)";

// The quad is built along uRight and uUp, so with the camera's axes there it faces the viewer.
// iPosSize.w is the full width in world units: a size of 0.4 moves corner (1,1) by 0.2 along each
// axis. Both axes need unit length, or particles change size.
const char* const kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vec3 w = iPosSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (iPosSize.w * 0.5);
    vCorner = aCorner;
    vColor = iColor;
    vWorld = w;
    gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// Colour runs from 1.05 times at the centre to 0.85 at the rim for a slightly rounded look, and
// only the outer quarter of the radius fades. At r = 0.875 the alpha is halved. Fog shifts the
// colour but leaves the alpha, and the output is straight alpha, unlike the UI's premultiplied
// one.
const char* const kParticleFragment = TG_FOG_GLSL R"(
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorld;
uniform vec4 uFogColor;
layout(location = 0) out vec4 oColor;
void main() {
    float r = length(vCorner);
    float a = (1.0 - smoothstep(0.75, 1.0, r)) * vColor.a;
    if (a < 0.01) discard;
    vec3 c = vColor.rgb * (1.05 - 0.2 * r);
    c = mix(c, uFogColor.rgb, FogAmount(vWorld));
    oColor = vec4(c, a);
}
)";

// Positions are pixels from the bottom left with y up: on a 1280 by 720 screen, (640,180) becomes
// (0,-0.5). aClip uses the same pixels, while aLocal is measured from the element's centre. Half
// size, parameters and clip are interpolated, so a quad's vertices must carry equal values or its
// mode and clip would drift across it.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec2 aHalf;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aColor2;
layout(location = 5) in vec4 aParams;
layout(location = 6) in vec4 aClip;
layout(location = 7) in vec2 aUv;
uniform vec2 uScreen;
out vec2 vPos;
out vec2 vLocal;
out vec2 vHalf;
out vec4 vColor;
out vec4 vColor2;
out vec4 vParams;
out vec4 vClip;
out vec2 vUv;
void main() {
    vPos = aPos;
    vLocal = aLocal;
    vHalf = aHalf;
    vColor = aColor;
    vColor2 = aColor2;
    vParams = aParams;
    vClip = aClip;
    vUv = aUv;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Clip and fill cut pixels before any shape is drawn. Fill 1 keeps the left part: amount 0.25 on a
// half width of 40 keeps 20 of 80 pixels. Fill 2 sweeps clockwise from the top, 3 the other way.
// Mode 11 stores its sine in the fill amount's slot, so it must come with fill method 0. Modes
// without a branch stay plain rectangles. Blending must expect premultiplied colour (one, one
// minus source alpha); mode 8 returns early because its colours are already weighted by alpha and
// the last line would multiply them twice.
const char* const kUiFragment = R"(
in vec2 vPos;
in vec2 vLocal;
in vec2 vHalf;
in vec4 vColor;
in vec4 vColor2;
in vec4 vParams;  // mode, shape parameter, fill amount, fill method
in vec4 vClip;
in vec2 vUv;
uniform sampler2D uFont;
uniform sampler2D uPicture;
uniform float uEdge;
layout(location = 0) out vec4 oColor;

float Cover(float d) {  // d: signed distance in pixels, negative inside
    float w = max(fwidth(d), 1e-4);
    return clamp(0.5 - d / w, 0.0, 1.0);
}
float RoundBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float Star5(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}

void main() {
    if (vPos.x < vClip.x || vPos.y < vClip.y || vPos.x > vClip.z || vPos.y > vClip.w) discard;
    int fill = int(vParams.w + 0.5);
    if (fill == 1 && (vLocal.x + vHalf.x) > vParams.z * 2.0 * vHalf.x) discard;
    if (fill >= 2) {
        float t = atan(vLocal.x, vLocal.y) / 6.28318530718;
        if (t < 0.0) t += 1.0;
        if (fill == 3) t = 1.0 - t;
        if (t > vParams.z) discard;
    }
    int mode = int(vParams.x + 0.5);
    vec4 c = vColor;
    float R = min(vHalf.x, vHalf.y);
    vec2 p = vLocal;
    if (mode == 1) {
        c.a *= Cover(RoundBox(p, vHalf, vParams.y));
    } else if (mode == 3) {  // coin: gold face, darker rim, raised inner ring, light from the top left
        float r = length(p);
        float cov = Cover(r - R);
        vec3 face = vec3(1.0, 0.80, 0.22);
        vec3 rim = vec3(0.86, 0.55, 0.08);
        float rimMix = smoothstep(0.80 * R - 1.0, 0.80 * R + 1.0, r);
        float ring = 1.0 - smoothstep(0.0, 0.05 * R + 1.0, abs(r - 0.62 * R));
        float shine = clamp(dot(normalize(p + 1e-4), vec2(-0.6, 0.8)), 0.0, 1.0) * (1.0 - r / R);
        vec3 col = mix(face, rim, rimMix);
        col = mix(col, rim, ring * 0.7) + vec3(0.25, 0.2, 0.1) * shine;
        c = vec4(col, 1.0) * vColor;
        c.a *= cov;
    } else if (mode == 4) {
        c.a *= Cover(Star5(p + vec2(0.0, 0.05 * R), 0.95 * R, 0.45) - 0.04 * R);
    } else if (mode == 5) {  // gear: toothed disc with a hole
        float a = atan(p.y, p.x);
        float teeth = clamp(cos(a * 8.0) * 2.5, -1.0, 1.0) * 0.5 + 0.5;
        float outer = length(p) - R * (0.76 + 0.2 * teeth);
        float hole = 0.3 * R - length(p);
        c.a *= Cover(max(outer * 0.8, hole));
    } else if (mode == 6) {  // bag: rounded body and a handle
        float body = RoundBox(p - vec2(0.0, -0.2 * R), vec2(0.78 * R, 0.62 * R), 0.22 * R);
        float handle = abs(length(p - vec2(0.0, 0.42 * R)) - 0.34 * R) - 0.09 * R;
        c.a *= Cover(min(body, handle));
    } else if (mode == 7) {  // arrow pointing right
        float shaft = RoundBox(p - vec2(-0.35 * R, 0.0), vec2(0.45 * R, 0.17 * R), 0.06 * R);
        vec2 q = vec2(p.x - 0.85 * R, abs(p.y));
        vec2 nrm = normalize(vec2(0.75, 1.0));
        float head = max(dot(q, nrm), -(p.x + 0.05 * R));
        c.a *= Cover(min(shaft, head));
    } else if (mode == 8 || mode == 9) {  // text from the distance field
        float d = texture(uFont, vUv).r;
        float w = max(fwidth(d) * 0.7, 1e-3);
        if (mode == 9) {  // a soft shadow
            c.a *= smoothstep(uEdge - vParams.y - w, uEdge + w, d);
        } else {
            float fillA = smoothstep(uEdge - w, uEdge + w, d) * vColor.a;
            float line = vParams.y > 0.0 ? smoothstep(uEdge - vParams.y - 2.0 * w, uEdge - vParams.y + w, d) * vColor2.a : 0.0;
            float a = fillA + line * (1.0 - fillA);
            vec3 rgb = vColor.rgb * fillA + vColor2.rgb * line * (1.0 - fillA);
            oColor = vec4(rgb, a);
            if (a < 0.003) discard;
            return;
        }
    } else if (mode == 10) {  // a screen particle: a disc with a rim
        float r = length(p);
        c.rgb *= mix(1.08, 0.78, smoothstep(0.65 * R, 0.8 * R, r));
        c.a *= Cover(r - R);
    } else if (mode == 11) {  // a turning coin: the face narrows with |cos|, its dark edge beside it
        float turnCos = vParams.y;
        float turnSin = vParams.z;
        float w = max(abs(turnCos), 0.08);
        vec2 q = vec2(p.x / w, p.y);  // the face as seen square on
        float rq = length(q);
        float face = rq - R;  // not a true distance, but Cover scales by its own derivative
        vec2 qEdge = vec2((p.x - 0.14 * R * turnSin) / w, p.y);
        float body = min(face, length(qEdge) - R);
        vec3 gold = vec3(1.0, 0.80, 0.22);
        vec3 rim = vec3(0.86, 0.55, 0.08);
        vec3 edge = vec3(0.55, 0.33, 0.04);
        float rimMix = smoothstep(0.78 * R - 1.0, 0.78 * R + 1.0, rq);
        float ring = 1.0 - smoothstep(0.0, 0.05 * R + 1.0, abs(rq - 0.55 * R));
        vec3 col = mix(mix(gold, rim, rimMix), rim, ring * 0.6);
        // A glint that slides across the face as the coin turns.
        float sweep = dot(q / R, vec2(0.7071, 0.7071)) - 0.8 * turnSin;
        col += vec3(0.4, 0.34, 0.18) * (1.0 - smoothstep(0.05, 0.3, abs(sweep))) * (1.0 - rimMix);
        col *= 0.6 + 0.4 * w;  // turned away from the light as it goes edge-on
        col = mix(edge, col, Cover(face));
        c = vec4(col, vColor.a);  // its own gold; the particle gives the fade
        c.a *= Cover(body);
    } else if (mode == 12) {  // a picture (a video frame), tinted by the colour
        c = texture(uPicture, vUv) * vColor;
    }
    if (c.a < 0.003) discard;
    oColor = vec4(c.rgb * c.a, c.a);  // premultiplied
}
)";

}  // namespace engine::GlShaderSource
