# Bash completion for IMGPUT, diskmend and their companions: image names (*.d64, in
# any case) and folders for the image word, host files for IMGPUT's patterns, and the
# Zipcode disk names of the 1!NAME part files for diskmend's first word.

_d64_tools_images() {
  local cur=$1 f
  local IFS=$'\n'
  COMPREPLY=($(compgen -d -- "$cur"))
  for f in $(compgen -f -- "$cur"); do
    [[ -d $f ]] && continue
    [[ ${f,,} == *.d64 ]] && COMPREPLY+=("$f")
  done
}

_d64_tools_zipcode_disks() {
  local cur=$1 f folder name
  local IFS=$'\n'
  COMPREPLY=($(compgen -d -- "$cur"))
  folder=
  [[ $cur == */* ]] && folder=${cur%/*}/
  name=${cur##*/}
  for f in $(compgen -f -- "${folder}1!$name"); do
    COMPREPLY+=("$folder${f#"${folder}"1!}")
  done
}

_d64_tools() {
  local program=${1##*/} cur=${COMP_WORDS[COMP_CWORD]}
  local n word=0 options=1
  # The companion tools' options come before their words ("--" ends them); IMGPUT
  # and diskmend have none.
  [[ $program == IMGPUT || $program == diskmend ]] && options=0
  for ((n = 1; n < COMP_CWORD; n++)); do
    if ((options)); then
      case ${COMP_WORDS[n]} in
        --) options=0 && continue ;;
        -?*) continue ;;
      esac
      options=0
    fi
    ((word++))
  done
  compopt -o filenames 2>/dev/null
  case $program:$word in
    diskmend:0) _d64_tools_zipcode_disks "$cur" ;;
    diskmend:1 | IMGNEW:0 | IMGDIR:* | IMGCHECK:* | IMGGET:0 | IMGPUT:0 | diskzip:0)
      _d64_tools_images "$cur" ;;
    IMGPUT:*) COMPREPLY=($(compgen -f -- "$cur")) ;;
    *) COMPREPLY=() ;;
  esac
}

complete -F _d64_tools IMGPUT diskmend IMGNEW IMGDIR IMGGET IMGCHECK diskzip
