-- Writes the texture stages of fixed-function effects: one stage per map,
-- reading the map's texture through the coordinate set the material gives.
-- Effects load it with require("StageGenerator") and print what it returns.
-- Each map is read from its nearest mip level (bilinear): reading two levels
-- and blending them doubles a software renderer's cost of the ground, whose
-- detail and light maps cover most of the frame.

-- One stage that modulates the map's texture into what came before it.
function MapStage(map, texCoordIndex, firstArgument)
  return string.format([[
      <Stage>
        <Texture Value="Variable:%s"/>
        <TextureStageState State="TexCoordIndex" Value="%d"/>
        <TextureStageState State="ColorOp" Value="Modulate"/>
        <TextureStageState State="ColorArg1" Value="Texture"/>
        <TextureStageState State="ColorArg2" Value="%s"/>
        <TextureStageState State="AlphaOp" Value="SelectArg1"/>
        <TextureStageState State="AlphaArg1" Value="%s"/>
        <SamplerState State="AddressU" Value="Variable:%sAddressU"/>
        <SamplerState State="AddressV" Value="Variable:%sAddressV"/>
        <SamplerState State="MagFilter" Value="Linear"/>
        <SamplerState State="MinFilter" Value="Linear"/>
        <SamplerState State="MipFilter" Value="Point"/>
      </Stage>
]], map, texCoordIndex, firstArgument, firstArgument, map, map)
end

-- The stages of the maps in order: the first modulates the lit colour,
-- each later one what the stages before it made.
function MapStages(...)
  local stages = {}
  for i, map in ipairs({...}) do
    local argument = (i == 1) and "Diffuse" or "Current"
    table.insert(stages, MapStage(map, Variable[map .. "TexCoordIndex"], argument))
  end
  return table.concat(stages)
end
