// The product's application class: names the program, chooses the defaults
// that depend on the hardware, loads the scene (still empty: its packs come
// with the scenery) and drives the fade-in of each run.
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
};
