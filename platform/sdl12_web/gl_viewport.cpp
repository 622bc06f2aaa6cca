// The page draws with no GL context: the frame's viewport calls, made after a
// window resize, have nothing to set. The page never sends a resize either;
// it scales the canvas to its window itself.
#include <GL/gl.h>
#include <GL/glu.h>

void glViewport(GLint, GLint, GLsizei, GLsizei) {}
void glMatrixMode(GLenum) {}
void glLoadIdentity() {}
void gluPerspective(GLdouble, GLdouble, GLdouble, GLdouble) {}
