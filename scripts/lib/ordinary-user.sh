# Runs commands as an ordinary user with a home of their own (sourced).
#
#   ordinary_user HOME_DIR     makes HOME_DIR and defines as_user COMMAND...
#
# As root, as_user runs the command as nobody; as anyone else, as that user.
ordinary_user() {
  local home=$1
  mkdir -p "$home/runtime"
  chmod 700 "$home/runtime"
  user_env=(env HOME="$home" XDG_RUNTIME_DIR="$home/runtime")
  if [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "$home"
    as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "${user_env[@]}" "$@"; }
  else
    as_user() { "${user_env[@]}" "$@"; }
  fi
}
