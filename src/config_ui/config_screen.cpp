/*
 * Shows the Configuration dialog in its own SDL window with an OpenGL context and a private Dear
 * ImGui context, before the show opens its display. RunConfigScreen gathers the audio outputs, has
 * ScreenWindow open everything, uploads the two pictures as textures and hands the dialog to Run.
 * Run redraws only for a few frames after input and otherwise sleeps on the event queue.
 * ScreenWindow's destructor undoes every step that succeeded, so an early failure or return leaves
 * SDL video, the GL context and the caller's ImGui context as they were.
 */
#include "config_ui/config_screen.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_choice.h"
#include "config_ui/config_dialog.h"
#include "platform/sdl/audio_device.h"

namespace {

// Frames drawn after the last input event: ImGui shows some changes (a list opening) a frame
// after the click, and a little slack keeps hover feedback right. After that the loop sleeps.
constexpr int kSettleFrames = 3;

// Converts the picture to bytes in red, green, blue order and leaves the new texture bound; a GL
// context must be current.
GLuint UploadPicture(const Surface& picture) {
    // The size is computed in size_t so that width times height times 4 cannot overflow int.
    std::vector<uint8_t> rgba(static_cast<size_t>(picture.Width()) * picture.Height() * 4);
    const uint32_t* pixels = picture.Pixels();
    // Each 32-bit pixel gives red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7; for
    // example 0x00FF8040 becomes 255, 128, 64, with alpha always 255.
    for (size_t i = 0; i < rgba.size() / 4; ++i) {
        rgba[i * 4 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(pixels[i]);
        rgba[i * 4 + 3] = 255;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Each RGBA row is width times 4 bytes, always a multiple of 4, so rows need no padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.Width(), picture.Height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    return texture;
}

// Everything the screen sets up, torn down in reverse order whatever the way out.
class ScreenWindow {
  public:
    // Each step is guarded by the flag or handle Open set, so after a partial Open only what
    // exists is released, in the reverse order of creation.
    ~ScreenWindow() {
        if (imguiRenderer_) ImGui_ImplOpenGL3_Shutdown();
        if (imguiPlatform_) ImGui_ImplSDL2_Shutdown();
        if (!textures_.empty())
            glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
        if (imgui_ != nullptr) ImGui::DestroyContext(imgui_);
        // Puts back whatever ImGui context was current when the window object was constructed.
        ImGui::SetCurrentContext(previousImgui_);
        if (gl_ != nullptr) SDL_GL_DeleteContext(gl_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // Restores the hint's earlier value, or passes null when none was set before Open.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, quitHint_ ? quitHint_->c_str() : nullptr);
    }

    // Steps must run in this order: the video subsystem, the window, the GL context made current,
    // then the ImGui context and its SDL and OpenGL back-ends. On any failure it returns at once
    // and leaves the cleanup to the destructor.
    Result<void> Open() {
        // Closing the window is the close box, not a request to end the process.
        if (const char* hint = SDL_GetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE)) quitHint_ = hint;
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");

        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return Fail(std::string("no display: ") + SDL_GetError());
        video_ = true;
        const ImVec2 size = ConfigDialog::WindowSize();
        window_ =
            SDL_CreateWindow("Configuration", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             static_cast<int>(size.x), static_cast<int>(size.y), SDL_WINDOW_OPENGL);
        if (window_ == nullptr) return Fail(std::string("no window: ") + SDL_GetError());
        const char* glsl = CreateGlContext();
        if (glsl == nullptr) return Fail(std::string("no OpenGL 3.0 or 2.1: ") + SDL_GetError());
        SDL_GL_MakeCurrent(window_, gl_);
        // Swapping in step with the display paces the frames drawn in Run.
        SDL_GL_SetSwapInterval(1);

        imgui_ = ImGui::CreateContext();
        ImGui::SetCurrentContext(imgui_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // nothing is remembered between runs
        io.LogFilename = nullptr;
        ConfigDialog::ApplyStyle(ImGui::GetStyle());
        // The returned font is kept for the dialog's titles; fonts and style are set on the new
        // context before the back-ends are initialised.
        titleFont_ = ConfigDialog::LoadFonts(io);
        imguiPlatform_ = ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
        if (!imguiPlatform_) return Fail("Dear ImGui does not take the window");
        imguiRenderer_ = ImGui_ImplOpenGL3_Init(glsl);
        if (!imguiRenderer_) return Fail("Dear ImGui does not draw with this OpenGL");
        return {};
    }

    // Needs the GL context from Open. A null or empty surface gives a default DialogPicture and no
    // texture; each uploaded texture is kept so that the destructor can delete it.
    DialogPicture Picture(const Surface* picture) {
        if (picture == nullptr || picture->Width() == 0 || picture->Height() == 0) return {};
        textures_.push_back(UploadPicture(*picture));
        return DialogPicture{
            reinterpret_cast<ImTextureID>(static_cast<intptr_t>(textures_.back()))};
    }

    ImFont* TitleFont() const { return titleFont_; }

    // Runs until the dialog has a result or an interrupt arrives. After the last event three
    // frames are drawn, then the loop blocks for up to 500 ms per wait, re-checking the result
    // after each timeout without drawing; each event resets the count to three.
    void Run(ConfigDialog& dialog) {
        int frames = kSettleFrames;
        while (dialog.GetResult() == ConfigDialog::Result::None) {
            SDL_Event event;
            if (frames == 0) {
                if (!SDL_WaitEventTimeout(&event, 500)) continue;
                Handle(event, dialog);
                frames = kSettleFrames;
            }
            // Drains every queued event before the frame, so a burst of mouse motion costs a
            // single redraw.
            while (SDL_PollEvent(&event)) {
                Handle(event, dialog);
                frames = kSettleFrames;
            }
            // Returns before drawing, so an interrupt never costs another frame.
            if (interrupted_) return;
            DrawFrame(dialog);
            --frames;
        }
    }

    bool Interrupted() const { return interrupted_; }

  private:
    // OpenGL 3.0 first, as ImGui's renderer prefers it; 2.1 where that is all there is.
    const char* CreateGlContext() {
        struct Version {
            int major, minor;
            const char* glsl;
        };
        // Attributes apply only to contexts created after they are set, so they are set again for
        // each version tried; the GLSL string that comes back goes to the ImGui renderer.
        for (const Version v : {Version{3, 0, "#version 130"}, Version{2, 1, "#version 120"}}) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, v.major);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, v.minor);
            // Zero requests no particular profile.
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            gl_ = SDL_GL_CreateContext(window_);
            if (gl_ != nullptr) return v.glsl;
        }
        return nullptr;
    }

    void Handle(const SDL_Event& event, ConfigDialog& dialog) {
        // Every event reaches ImGui first, including the close and quit events handled below.
        ImGui_ImplSDL2_ProcessEvent(&event);
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
            event.window.windowID == SDL_GetWindowID(window_)) {
            dialog.Close();
        }
        // With closing the window handled above, SDL_QUIT means an interrupt (Ctrl+C).
        if (event.type == SDL_QUIT) interrupted_ = true;
    }

    // The back-ends and ImGui start the frame in this order, then the dialog builds its widgets
    // and ImGui::Render prepares the draw data.
    void DrawFrame(ConfigDialog& dialog) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        dialog.Draw();
        ImGui::Render();
        // The window title changes only when the dialog's title differs from the one last set.
        if (title_ != dialog.Title()) {
            title_ = dialog.Title();
            SDL_SetWindowTitle(window_, title_.c_str());
        }
        const ImGuiIO& io = ImGui::GetIO();
        // The viewport is in framebuffer pixels: a 640 by 400 display with a framebuffer scale of
        // 2 gives 1280 by 800.
        glViewport(0, 0, static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
                   static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y));
        const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
        // Clearing with the style's window colour, fully opaque, leaves no different colour around
        // the dialog.
        glClearColor(background.x, background.y, background.z, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(window_);
    }

    // Empty when the hint had no value before Open.
    std::optional<std::string> quitHint_;
    bool video_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    // Captured at construction, before Open makes its own context current.
    ImGuiContext* previousImgui_ = ImGui::GetCurrentContext();
    ImGuiContext* imgui_ = nullptr;
    bool imguiPlatform_ = false;
    bool imguiRenderer_ = false;
    ImFont* titleFont_ = nullptr;
    std::vector<GLuint> textures_;
    // Matches the title the window is created with, so the first frame sets a title only when the
    // dialog's differs.
    std::string title_ = "Configuration";
    bool interrupted_ = false;
};

}  // namespace

// Returns the failure from Open when the window cannot be shown; settings and sound are then left
// to the dialog, which is never created.
Result<ConfigAnswer> RunConfigScreen(DemoSettings& settings, SoundChoice& sound,
                                     const ConfigPictures& pictures) {
    // Outputs with a playback device first; the others stay listed, marked.
    std::vector<std::string> drivers, devices, deviceless;
    for (const AudioOutput& output : AudioOutputs()) {
        // The device list is the first output's; the others are passed by driver name, with
        // AudioDevices handed to the dialog as a callable.
        if (drivers.empty()) devices = output.devices;
        drivers.push_back(output.driver);
        if (!output.hasDevice) deviceless.push_back(output.driver);
    }

    ScreenWindow screen;
    // Returning here destroys the screen, which undoes whatever Open managed to set up.
    if (Result<void> opened = screen.Open(); !opened) return opened.failure();

    ConfigDialog dialog(settings, sound, std::move(drivers), std::move(devices), AudioDevices,
                        std::move(deviceless));
    // Uploaded after Open because the textures need the current GL context; a missing picture
    // arrives as null.
    dialog.SetPictures(screen.Picture(pictures.logo.get()), screen.Picture(pictures.about.get()));
    dialog.SetTitleFont(screen.TitleFont());
    screen.Run(dialog);
    // An interrupt counts as Quit whatever the dialog's own state.
    if (screen.Interrupted()) return ConfigAnswer::Quit;
    return dialog.GetResult() == ConfigDialog::Result::Run ? ConfigAnswer::Run : ConfigAnswer::Quit;
}
