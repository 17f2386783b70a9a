// Keeps the resource library non-empty; the resources themselves come from qt_add_resources.
namespace tarvix { int resourcesAnchor() { return 0; } }
