#pragma once

// Where an engine unit reads its parameters: the value of an id in real
// units, as the processor reads it (never a value that is not finite).
namespace k76
{
class ParameterSource
{
public:
    virtual ~ParameterSource() = default;
    virtual float value (const char* id) const noexcept = 0;
};
} // namespace k76
