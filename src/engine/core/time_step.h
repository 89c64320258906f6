#pragma once

// Slack for comparing times made of summed 1/60 s steps: sixty of them land a
// hair short of one second, and the step that reaches a deadline must count.
namespace engine {

inline constexpr double kTimeSlack = 1e-5;

}  // namespace engine
