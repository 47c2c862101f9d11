/* Preloaded for the --diagnose runs of bench/run.sh only: fsync that returns at once,
 * to show how much of a run is spent making the bulletins durable. */
int fsync(int fd) {
  (void)fd;
  return 0;
}
