// The course: the part sequences, the builder that lays the parts end to end
// with their path nodes, the per-part collision tasks and the course display;
// and the kart camera with the race start countdown.
#pragma once
#include <cstdint>

struct Task;
struct KartPathNode;

// Chooses the course type's part sequence into the course buffer (512 bytes,
// 0xFF after the last part); returns the part count (0 when there is none).
int32_t ChooseKartCourseSequence(int32_t courseType);
// Builds the course from the chosen sequence: part positions, path nodes and
// the fall height (KartCoursePath).
void BuildCourse(const uint8_t* sequence, int32_t partCount);
void CreateCoursePartTasks();
void CreateCourseDisplay();
// Releases what the course build took (the path nodes).
void ReleaseKartCourse();
// The part id under a path node index (for the tunnel test), -1 when none.
int32_t KartCoursePartOfNode(int32_t node);

// ---- The kart camera and the countdown (kart_camera.cpp)
void SetKartCamera(int32_t camera);
