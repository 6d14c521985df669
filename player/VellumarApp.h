// The product's application class: names the program and drives the picture
// of each frame. The scene itself (sky, landscape, cameras) is not loaded yet:
// the frame is the empty sky colour, faded in over the first seconds.
#pragma once

#include <memory>
#include <string>

#include "D3DApplication/D3DApplication.h"

class CLocalTimer;

class CVellumarApp : public CD3DApplication
{
public:
    explicit CVellumarApp(const char* pszCommandLine);
    ~CVellumarApp() override;

    HRESULT Create(HINSTANCE hInstance) override;
    HRESULT FrameMove() override;
    HRESULT Render() override;
    std::string GetAppName() override;
    std::string GetShortName() override;
    std::string GetVersion() override;
    std::string GetBuildHash() override;

    // The product's drawing of the scene, inside BeginScene/EndScene.
    virtual HRESULT UpdateScene();

protected:
    std::string m_strProductName;
    std::string m_strApplicationName;
    std::string m_strWallpaperName;
    std::string m_strShortName;
    std::string m_strVersion;
    std::string m_strBuildHash;
    D3DCOLOR m_BackgroundColor;
    // The product's own scene clock, on the global timer.
    std::unique_ptr<CLocalTimer> m_pSceneTimer;

private:
    void OpenLogFile();
};
