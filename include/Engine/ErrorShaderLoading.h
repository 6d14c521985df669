// Thrown by the effect reader when the device refuses a vertex declaration or
// a shader; the technique being read is dropped. Plain types, thrown by value
// and caught by reference.
#pragma once

class ErrorShaderLoading
{
};

class ErrorVertexShaderLoading : public ErrorShaderLoading
{
};

class ErrorPixelShaderLoading : public ErrorShaderLoading
{
};
