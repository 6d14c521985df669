-- Writes the pass of the "MatDiffMix" effects: two diffuse maps mixed the
-- way a paint program mixes two layers, then lit by the fixed-function
-- lighting (and darkened by a light map when there is one). The material's
-- metadata chooses the mix:
--   Variable.MatDiffMixType   1 multiply, 2 overlay, 3 add, 4 colour, 5 screen
--                             (anything else: multiply)
--   Variable.MatDiffMixIndex  0: "Diffuse2" lies on top of "Diffuse";
--                             1: "Diffuse" lies on top of "Diffuse2"
-- Each map is read through the coordinate set its material gives it.
-- Effects load it with require("DiffuseMix") and print what it returns:
-- DiffuseMixPass for a device with pixel shaders, DiffuseMixStages for one
-- without.
-- Maps are read from their nearest mip level, as StageGenerator's stages.

-- r0 is the lower layer, r1 the upper one; the mix goes to r2.
-- c0 = (0.5, 1, 2, 0); c1 = the luminance weights.
local MixCode = {
  [1] = "mul r2, r0, r1\n",
  [2] = [[
mul r3, r0, r1
add r3, r3, r3
add r4, c0.y, -r0
add r5, c0.y, -r1
mul r4, r4, r5
mad r4, r4, -c0.z, c0.y
add r5, r0, -c0.x
cmp r2, r5, r4, r3
]],
  [3] = "add_sat r2, r0, r1\n",
  [4] = [[
dp3 r3.x, r0, c1
dp3 r3.y, r1, c1
add r3.x, r3.x, -r3.y
add_sat r2, r1, r3.x
]],
  [5] = [[
mad r2, -r0, r1, r0
add_sat r2, r2, r1
]],
}

-- The texture-stage operation that comes closest to each mix: multiply,
-- add and screen are exact; overlay becomes "add signed" (lower + upper -
-- 0.5, which meets overlay at mid grey and stays near it elsewhere), and
-- colour keeps the upper layer as it is.
local MixOp = {
  [1] = "Modulate",
  [2] = "AddSigned",
  [3] = "Add",
  [4] = "SelectArg1",
  [5] = "AddSmooth",
}

-- One stage that only supplies a texture and its coordinates to the shader.
local function Stage(map)
  return string.format([[
      <Stage>
        <Texture Value="Variable:%s"/>
        <TextureStageState State="TexCoordIndex" Value="%d"/>
        <SamplerState State="AddressU" Value="Variable:%sAddressU"/>
        <SamplerState State="AddressV" Value="Variable:%sAddressV"/>
        <SamplerState State="MagFilter" Value="Linear"/>
        <SamplerState State="MinFilter" Value="Linear"/>
        <SamplerState State="MipFilter" Value="Point"/>
      </Stage>
]], map, Variable[map .. "TexCoordIndex"], map, map)
end

-- The stages and the pixel shader; lightMap names the light map's slot or is nil.
function DiffuseMixPass(lightMap)
  local mixType = Variable.MatDiffMixType
  local lower, upper = "Diffuse", "Diffuse2"
  if Variable.MatDiffMixIndex == 1 then
    lower, upper = "Diffuse2", "Diffuse"
  end
  local code = MixCode[mixType] or MixCode[1]
  local maps = { lower, upper, lightMap }

  local shader = {
    "ps_2_0",
    "def c0, 0.5, 1.0, 2.0, 0.0",
    "def c1, 0.3, 0.59, 0.11, 0.0",
    "dcl v0",
  }
  for i = 1, #maps do
    table.insert(shader, string.format("dcl t%d.xy", i - 1))
    table.insert(shader, string.format("dcl_2d s%d", i - 1))
  end
  for i = 1, #maps do
    table.insert(shader, string.format("texld r%d, t%d, s%d", i - 1, i - 1, i - 1))
  end
  -- A light map sits in r2 until the mix has been made.
  if lightMap then
    table.insert(shader, "mov r6, r2")
  end
  table.insert(shader, code)
  if lightMap then
    table.insert(shader, "mul r2.rgb, r2, r6")
  end
  table.insert(shader, "mul r2.rgb, r2, v0")
  table.insert(shader, "mul r2.a, r0.a, v0.a")
  table.insert(shader, "mov oC0, r2")

  local stages = {}
  for _, map in ipairs(maps) do
    table.insert(stages, Stage(map))
  end
  return table.concat(stages) ..
    "      <PixelShader><Code><![CDATA[" .. table.concat(shader, "\n") .. "\n]]></Code></PixelShader>\n"
end

-- One stage of the fixed-function mix: the map's texture combined with what
-- the stages before it made.
local function MixStage(map, colorOp, alphaOp)
  return string.format([[
      <Stage>
        <Texture Value="Variable:%s"/>
        <TextureStageState State="TexCoordIndex" Value="%d"/>
        <TextureStageState State="TextureTransformFlags" Value="Disable"/>
        <TextureStageState State="ColorOp" Value="%s"/>
        <TextureStageState State="ColorArg1" Value="Texture"/>
        <TextureStageState State="ColorArg2" Value="Current"/>
        <TextureStageState State="AlphaOp" Value="%s"/>
        <TextureStageState State="AlphaArg1" Value="Texture"/>
        <TextureStageState State="AlphaArg2" Value="Current"/>
        <SamplerState State="AddressU" Value="Variable:%sAddressU"/>
        <SamplerState State="AddressV" Value="Variable:%sAddressV"/>
        <SamplerState State="MagFilter" Value="Linear"/>
        <SamplerState State="MinFilter" Value="Linear"/>
        <SamplerState State="MipFilter" Value="Point"/>
      </Stage>
]], map, Variable[map .. "TexCoordIndex"], colorOp, alphaOp, map, map)
end

-- The same mix by texture stages alone: the lower layer, the upper one
-- mixed onto it, the light map, then the lit colour over all of it. The
-- alpha is the lower layer's, lit, as the shader has it.
function DiffuseMixStages(lightMap)
  local lower, upper = "Diffuse", "Diffuse2"
  if Variable.MatDiffMixIndex == 1 then
    lower, upper = "Diffuse2", "Diffuse"
  end
  local stages = {
    MixStage(lower, "SelectArg1", "SelectArg1"),
    MixStage(upper, MixOp[Variable.MatDiffMixType] or MixOp[1], "SelectArg2"),
  }
  if lightMap then
    table.insert(stages, MixStage(lightMap, "Modulate", "SelectArg2"))
  end
  table.insert(stages, [[
      <Stage>
        <TextureStageState State="ColorOp" Value="Modulate"/>
        <TextureStageState State="ColorArg1" Value="Current"/>
        <TextureStageState State="ColorArg2" Value="Diffuse"/>
        <TextureStageState State="AlphaOp" Value="Modulate"/>
        <TextureStageState State="AlphaArg1" Value="Current"/>
        <TextureStageState State="AlphaArg2" Value="Diffuse"/>
      </Stage>
]])
  return table.concat(stages)
end
