# What the figure scripts share; sourced, never run.
#   figure_arguments "$@"   sets build, runs and sizes from
#                           BUILD_FOLDER [RUNS] [THOUSANDS...]

figure_arguments() {
  build=$1
  runs=${2:-5}
  shift $(( $# >= 2 ? 2 : 1 ))
  sizes=("$@")
  [ $# -eq 0 ] && sizes=(50 100 200 400)
  return 0
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The value after a name in lines "name value name value ...".
field() { awk -v name="$1" '{ for (i = 1; i < NF; i++) if ($i == name) print $(i + 1) }'; }
