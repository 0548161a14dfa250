# bash completion for qelt: its options, a directory after -C, and otherwise
# configuration files (*.CFG, in any case) and directories to reach them.
# After -C DIR the configuration files are those of DIR, as qelt reads them.
# Installed as share/bash-completion/completions/qelt.

# The options of `qelt --help`, in its order (a test keeps the two in step).
_qelt_options="-n --dry-run -q --quiet -k --keep-going -C --directory= -h --help --version"

_qelt() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD-1]}
  local dir="" i options=1
  COMPREPLY=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --) options=0 ;;
      -C) [ "$options" -eq 1 ] && dir=${COMP_WORDS[i+1]} ;;
      --directory=*) [ "$options" -eq 1 ] && dir=${COMP_WORDS[i]#--directory=} ;;
    esac
  done

  if [ "$options" -eq 1 ]; then
    if [ "$prev" = -C ]; then
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return 0
    fi
    case $cur in
      --directory=*)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -P --directory= -- "${cur#--directory=}")
        return 0
        ;;
      -*)
        mapfile -t COMPREPLY < <(compgen -W "$_qelt_options" -- "$cur")
        [ "${COMPREPLY[0]-}" = --directory= ] && [ ${#COMPREPLY[@]} -eq 1 ] && compopt -o nospace 2>/dev/null
        return 0
        ;;
    esac
  fi

  # Configuration files and directories, below DIR after -C.
  compopt -o filenames 2>/dev/null
  local base=""
  dir=${dir/#\~/$HOME}
  [ -n "$dir" ] && base=${dir%/}/
  mapfile -t COMPREPLY < <(
    compgen -f -X '!*.[cC][fF][gG]' -- "$base$cur"
    compgen -d -- "$base$cur"
  )
  [ -n "$base" ] && COMPREPLY=("${COMPREPLY[@]#"$base"}")
  return 0
}
complete -F _qelt qelt
