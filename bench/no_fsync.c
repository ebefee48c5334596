/* fsync made a no-op, preloaded into the benchmark's runs without the
 * commits, so that the difference to the runs with them is what putting
 * the answer on the disk costs. */
int fsync(int descriptor)
{
    (void)descriptor;
    return 0;
}
