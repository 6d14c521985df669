// The product's application class: names the program, chooses the defaults
// that depend on the hardware, loads the scene (still empty: its packs come
// with the scenery), gives the music player its tracks (the built-in piece or
// the user's playlist) and drives the fade-in of picture, sounds and music.
#pragma once

#include <memory>
#include <string>

#include "D3DApplication/Screensaver/ScreensaverApp.h"

class CLocalTimer;

class CVellumarApp : public CScreensaverApp
{
public:
    explicit CVellumarApp(const char* pszCommandLine);
    ~CVellumarApp() override;

    HRESULT FrameMove() override;
    HRESULT UpdateScene() override;
    HRESULT LoadScene() override;
    void InitSound() override;
    void SetDefaultSettings() override;
    void OnDeleteResources() override;
    void OnValueChanged(const std::string& strKey, const float& fValue) override;

protected:
    // The product's own scene clock, on the global timer.
    std::unique_ptr<CLocalTimer> m_pSceneTimer;
    // "MusicVolumePercentage" as read on the first frame, kept for the run.
    int m_nMusicVolume = 0;
    bool m_bFirstFrameMove = true;
    // Set until the music has been started on the first frame.
    bool m_bMusicToStart = true;
};
