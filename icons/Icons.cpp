// The library needs a source of its own; the pictures are its resources.
namespace quarvel_icons {
int anchor = 0;
}
