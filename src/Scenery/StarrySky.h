// The starry sky of the night scene: the catalogue stars as small textured
// squares on a sphere of radius 300,000 around the camera, in one pooled
// vertex buffer drawn with one indexed call; turned with the sidereal time as
// seen from one fixed place on Earth (SkyToWorld); twinkling in the vertex shader of the
// "StarsEffect" effect. It also turns the three "space" skybox objects with
// the stars, and drives the Sun object, which moves the Moon.
//
// Files of the class:
//   StarrySky.cpp           construction, tuning keys, set-up, per-frame
//                           update and drawing
//   StarrySkyBuild.cpp      BuildStars: the star field's buffers
//   StarrySkyCatalogue.cpp  ReadCatalogueFile, LoadCatalogue
//
// The stars draw with a copy of the library effect's technique, whose frame
// matrix the sky writes itself (as a material's frame variables would).
#pragma once

#include <memory>
#include <vector>

#include <d3d9.h>
#include <d3dx9math.h>

#include "Engine/ComRef.h"
#include "Engine/EffectVariable.h"
#include "Engine/Technique.h"
#include "Graphics/ManagedBuffer.h"
#include "Scenery/StarLabelRecord.h"
#include "Scenery/SunObject.h"
#include "Utils/Timer.h"

class GeomObject;
class Scene;
class TuningControl;

class StarrySky
{
public:
    // The star field's radius around the camera.
    static constexpr float kStarSphereRadius = 300000.0f;

    // One star corner: position, colour, corner of the square, the star's
    // two twinkle phases.
    struct StarVertex
    {
        float x, y, z;
        D3DCOLOR colour;
        float u, v;
        float fPhase1, fPhase2;
    };
    static constexpr DWORD kStarVertexFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;

    StarrySky();
    ~StarrySky();
    StarrySky(const StarrySky&) = delete;
    StarrySky& operator=(const StarrySky&) = delete;

    void BindTuning(TuningControl& tuning);
    // Keeps the scene, sets up the stars' texture and effect, loads the
    // catalogue, finds the space objects, builds the stars, then finds the
    // Moon's object and makes it visible.
    void Init(Scene* pScene);
    void InitSpace();
    void BuildStars();
    // Once per frame: the star field's and the space objects' matrices, the
    // twinkle phases, the Sun and the Moon.
    void Update(double dFrameTime);
    // Update with the local timer's frame time, then the space objects and
    // the stars. With areas (render-target pixels), the space objects are
    // drawn only inside them, each under a scissor rectangle: none, when the
    // list is empty (the sky gradient hides them there, see SkyGradientCover).
    void Render(const std::vector<RECT>* pSpaceAreas = nullptr);
    // Lets go of the star texture and the stars' copy of their technique
    // (its shaders), which hold the device: called with the application's
    // other device resources, before the device goes. The stars are not
    // drawn again.
    void ReleaseDeviceObjects();

    // The catalogue file's bytes; empty when it cannot be opened.
    std::vector<uint8_t> ReadCatalogueFile();
    // Appends the whole records of the bytes to the star list. Unusable
    // records (a coordinate or magnitude that is not a finite number) and
    // trailing bytes are left out with one log line each kind; a text without
    // its zero byte is cut at its width, with one log line.
    void LoadCatalogue(std::vector<uint8_t>& bytes);
    void LoadCatalogue();

    // --- State, for the tests and the application.
    const std::vector<StarLabelRecord>& GetStars() const { return m_Stars; }
    std::vector<StarLabelRecord>& GetStars() { return m_Stars; }
    uint32_t GetStarCount() const { return m_nStarCount; }
    uint32_t GetVertexCount() const { return m_nVertexCount; }
    const std::shared_ptr<CManagedBuffer<IDirect3DVertexBuffer9*>>& GetVertexBuffer() const { return m_pVertexBuffer; }
    const std::shared_ptr<CManagedBuffer<IDirect3DIndexBuffer9*>>& GetIndexBuffer() const { return m_pIndexBuffer; }
    const D3DXMATRIX& GetStarFieldMatrix() const { return m_StarFieldMatrix; }
    const EffectVariablePtr& GetStarsVariable() const { return m_pStarsVariable; }
    Technique* GetStarsTechnique() { return m_bHasTechnique ? &m_StarsTechnique : nullptr; }
    IDirect3DTexture9* GetStarTexture() const { return m_pStarTexture.Get(); }
    CSunObject& GetSun() { return m_Sun; }
    const std::vector<GeomObject*>& GetSpaceObjects() const { return m_SpaceObjects; }
    bool IsInitialised() const { return m_bInitialised; }
    bool IsSpaceVisible() const { return m_bSpaceVisible; }
    // "StarrySky.Space.SkipUnderGradient": whether the sky layers may keep
    // the space objects from the rows the gradient hides.
    bool IsSpaceSkippedUnderGradient() const { return m_bSkipSpaceUnderGradient; }
    // "StarrySky.Space.HiddenBlocks": how many blocks of rows under the
    // gradient the space box may be kept from (at least 1).
    int GetSpaceHiddenBlocks() const { return m_nSpaceHiddenBlocks; }
    // "StarrySky.Gradient.UnblendedWhereOpaque": whether the gradient is
    // drawn without a blend in the blocks the space box is kept from (its
    // opaque texels give the same pixels either way; a blend has the
    // software renderer read back every pixel it covers).
    bool IsGradientUnblendedWhereOpaque() const { return m_bGradientUnblendedWhereOpaque; }
    bool AreStarsVisible() const { return m_bStarsVisible; }
    float GetMinVisibleMagnitude() const { return m_fMinVisibleMagnitude; }
    float GetMinVisibleScale() const { return m_fMinVisibleScale; }
    float GetMaxVisibleScale() const { return m_fMaxVisibleScale; }
    float GetAlphaBegin() const { return m_fAlphaBegin; }
    float GetAlphaEnd() const { return m_fAlphaEnd; }
    float GetMipMapLodBias() const { return m_fMipMapLodBias; }
    // The process-wide twinkle phases.
    static float& TwinklePhaseA();
    static float& TwinklePhaseB();

private:
    // The rebuild that the magnitude and alpha keys ask for after set-up.
    void RebuildIfInitialised();
    void SetUpStarsEffect();
    void DrawStars();
    void DrawSpace();
    void DrawSpaceIn(const std::vector<RECT>& areas);

    float m_fFaintReference;
    float m_fBrightReference;
    std::vector<StarLabelRecord> m_Stars;
    std::shared_ptr<CManagedBuffer<IDirect3DIndexBuffer9*>> m_pIndexBuffer;
    std::shared_ptr<CManagedBuffer<IDirect3DVertexBuffer9*>> m_pVertexBuffer;
    uint32_t m_nVertexCount;
    uint32_t m_nStarCount;
    // The index buffer holds the stars patch by patch of the sphere, each
    // patch a run of its stars and a sphere round their squares: a frame
    // draws only the patches its view can reach (the vertex program runs
    // for every vertex a draw names, in view or not).
    struct StarPatch
    {
        uint32_t nFirst; // in stars of the index buffer
        uint32_t nCount;
        D3DXVECTOR3 vCentre;
        float fRadius;
    };
    std::vector<StarPatch> m_Patches;
    EffectVariablePtr m_pStarsVariable;
    CLocalTimer m_LocalTimer;
    D3DXMATRIX m_StarFieldMatrix;
    // The stars' texture and the technique they draw with.
    ComRef<IDirect3DTexture9> m_pStarTexture;
    Technique m_StarsTechnique;
    bool m_bHasTechnique;
    Scene* m_pScene; // not owned
    std::vector<GeomObject*> m_SpaceObjects; // not owned
    D3DXMATRIX m_SpaceRotation;
    float m_fScalePowerFactor;
    float m_fMinVisibleMagnitude;
    float m_fMinVisibleScale;
    float m_fMaxVisibleScale;
    float m_fAlphaBegin;
    float m_fAlphaEnd;
    float m_fTwinkleSpeed;
    float m_fTwinkleAmbient;
    bool m_bInitialised;
    bool m_bSpaceVisible;
    bool m_bSkipSpaceUnderGradient = true;
    int m_nSpaceHiddenBlocks = 2;
    bool m_bGradientUnblendedWhereOpaque = true;
    bool m_bStarsVisible;
    bool m_bDrawNames;
    float m_fMipMapLodBias;
    TuningControl* m_pTuning; // not owned
    CSunObject m_Sun;
};
