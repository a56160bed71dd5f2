#pragma once
// Puts a seam (a table of calls that tests replace) back as it was when the
// guard goes, however the test leaves its scope: a failed ASSERT returns at
// once, and a stand-in left behind would answer for the tests after it.
template <class Seam>
class ScopedSeam {
public:
    explicit ScopedSeam(Seam& seam) : seam(seam), saved(seam) {}
    ~ScopedSeam() { seam = saved; }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

private:
    Seam& seam;
    const Seam saved;
};
