#!/usr/bin/env bash
# Synthesises the twenty event sounds of the game windows, public/Sounds/"event 1.mp3" to
# "event 20.mp3": short chimes, whistles, beeps and sweeps made from plain tones with sox and encoded
# with lame. Made by this project; see assets/LICENSES.md. The output is the same on every run.
#   bash tools/make-event-sounds.sh
set -euo pipefail
cd "$(dirname "$0")/.."
out=public/Sounds
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# tone FILE SECONDS SYNTH-ARGS... : one segment, faded in and out so that it does not click
tone() {
  local file=$1 len=$2
  shift 2
  sox -R -n -r 44100 -c 1 -b 16 "$file" synth "$len" "$@" fade q 0.004 "$len" "$(awk "BEGIN{print $len*0.6}")"
}
# silence FILE SECONDS
silence() { sox -R -n -r 44100 -c 1 -b 16 "$1" trim 0 "$2"; }
# join OUT SEGMENTS... : segments one after the other
join() { local o=$1; shift; sox -R "$@" "$o"; }
# mix OUT SEGMENTS... : segments played together
mix() { local o=$1; shift; sox -R -m "$@" "$o"; }

s=$work
make() {
  local n=$1
  case $n in
    1) tone $s/a.wav 0.55 sine 1318; cp $s/a.wav $s/out.wav ;;                                    # ding
    2) tone $s/a.wav 0.22 sine 659; tone $s/b.wav 0.45 sine 988; join $s/out.wav $s/a.wav $s/b.wav ;;  # two-note chime
    3) tone $s/a.wav 0.14 sine 523; tone $s/b.wav 0.14 sine 659; tone $s/c.wav 0.4 sine 784
       join $s/out.wav $s/a.wav $s/b.wav $s/c.wav ;;                                              # rising arpeggio
    4) tone $s/a.wav 0.14 sine 784; tone $s/b.wav 0.14 sine 659; tone $s/c.wav 0.4 sine 523
       join $s/out.wav $s/a.wav $s/b.wav $s/c.wav ;;                                              # falling arpeggio
    5) tone $s/a.wav 0.7 sine 2950-3050 tremolo 28 45; cp $s/a.wav $s/out.wav ;;                  # referee whistle
    6) tone $s/a.wav 0.22 sine 3000 tremolo 28 45; silence $s/g.wav 0.08
       tone $s/b.wav 0.5 sine 3000 tremolo 28 45; join $s/out.wav $s/a.wav $s/g.wav $s/b.wav ;;    # double whistle
    7) tone $s/a.wav 0.09 square 880 gain -10; silence $s/g.wav 0.07
       join $s/out.wav $s/a.wav $s/g.wav $s/a.wav $s/g.wav $s/a.wav ;;                            # three beeps
    8) tone $s/a.wav 0.35 sine 110-70; cp $s/a.wav $s/out.wav ;;                           # low thud
    9) tone $s/a.wav 0.7 pluck 440; cp $s/a.wav $s/out.wav ;;                                     # plucked string
    10) tone $s/a.wav 1.1 sine 880; tone $s/b.wav 1.1 sine 1760 gain -8; tone $s/c.wav 1.1 sine 2640 gain -14
        mix $s/out.wav $s/a.wav $s/b.wav $s/c.wav ;;                                              # bell
    11) tone $s/a.wav 0.4 sine 300-1200; cp $s/a.wav $s/out.wav ;;                                # sweep up
    12) tone $s/a.wav 0.4 sine 1200-300; cp $s/a.wav $s/out.wav ;;                                # sweep down
    13) tone $s/a.wav 0.12 sine 620; cp $s/a.wav $s/out.wav ;;                                    # soft pop
    14) tone $s/a.wav 0.08 square 988 gain -10; tone $s/b.wav 0.35 square 1318 gain -10
        join $s/out.wav $s/a.wav $s/b.wav ;;                                                      # coin
    15) tone $s/a.wav 0.12 square 660 gain -10; tone $s/b.wav 0.12 square 880 gain -10
        join $s/out.wav $s/a.wav $s/b.wav $s/a.wav $s/b.wav $s/a.wav $s/b.wav ;;                  # alarm
    16) tone $s/a.wav 0.18 pluck 262; tone $s/b.wav 0.18 pluck 330; tone $s/c.wav 0.5 pluck 392
        join $s/out.wav $s/a.wav $s/b.wav $s/c.wav ;;                                             # plucked arpeggio
    17) tone $s/a.wav 0.9 sawtooth 220 lowpass 1200; tone $s/b.wav 0.9 sawtooth 277 lowpass 1200
        tone $s/c.wav 0.9 sawtooth 330 lowpass 1200; mix $s/out.wav $s/a.wav $s/b.wav $s/c.wav ;; # horn chord
    18) tone $s/a.wav 0.05 sine 1500; tone $s/b.wav 0.05 sine 1000; silence $s/g.wav 0.18
        join $s/out.wav $s/a.wav $s/g.wav $s/b.wav $s/g.wav $s/a.wav $s/g.wav $s/b.wav ;;         # tick-tock
    19) tone $s/a.wav 0.4 sawtooth 150 lowpass 900; cp $s/a.wav $s/out.wav ;;                     # buzz
    20) tone $s/a.wav 0.12 sine 1976; silence $s/g.wav 0.06
        join $s/out.wav $s/a.wav $s/g.wav $s/a.wav $s/g.wav $s/a.wav ;;                           # high triple chime
  esac
}

for n in $(seq 1 20); do
  make "$n"
  sox -R "$s/out.wav" "$s/norm.wav" gain -n -3
  lame --quiet --noreplaygain -b 96 -m m "$s/norm.wav" "$out/event $n.mp3"
  rm -f "$s"/*.wav
done
echo "[sounds] 20 sounds in $out" >&2
