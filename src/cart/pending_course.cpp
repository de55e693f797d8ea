// Placeholder definitions until the course's own files land (deleted then).
#include "src/cart/kart.h"
#include "src/cart/kart_course.h"

int32_t ChooseKartCourseSequence(int32_t) { return 0; }
void BuildCourse(const uint8_t*, int32_t) {}
void CreateCoursePartTasks() {}
void CreateCourseDisplay() {}
void ReleaseKartCourse() {}
int32_t KartCoursePartOfNode(int32_t) { return -1; }
void SetKartCamera(int32_t) {}
KartCourse KartCoursePath;
