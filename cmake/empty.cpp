// Placeholder source for a library whose folder holds no code yet.
namespace { [[maybe_unused]] int tonewickEmptyLibrary = 0; }
