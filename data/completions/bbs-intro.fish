# fish completion for bbs-intro

complete -c bbs-intro -f
complete -c bbs-intro -l help -s h -d 'Show the help and exit'
complete -c bbs-intro -l version -d 'Show the version and exit'

complete -c bbs-intro -l banner -x -d 'The banner to type (UTF-8)'
complete -c bbs-intro -l credit-line-1 -x -d 'The credit line under the stars'
complete -c bbs-intro -l credit-line-2 -x -d 'The credit line at the bottom'
complete -c bbs-intro -l config -r -F -d 'Read options from this file'

complete -c bbs-intro -l fullscreen -d 'Start in desktop fullscreen'
complete -c bbs-intro -l window -x -a '640x480 1280x960 1400x1050' -d 'Start with a window of W by H pixels'
complete -c bbs-intro -l aspect -x -a '4:3 square' -d 'Shape of the pixels'
complete -c bbs-intro -l filter -x -a 'sharp nearest' -d 'How the picture is scaled'
complete -c bbs-intro -l speed -x -a 'max 0 60 250 1000' -d 'Main-loop iterations per second'
complete -c bbs-intro -l start-at -x -d 'Iterations run at once before the first picture'
complete -c bbs-intro -l duration -x -d 'End the run after so many seconds'

complete -c bbs-intro -l terminal -d 'Draw the intro with text cells in this terminal'
complete -c bbs-intro -l colors -x -a '16 256 24bit' -d 'Colour depth of the terminal'
complete -c bbs-intro -l colours -x -a '16 256 24bit' -d 'Colour depth of the terminal'
complete -c bbs-intro -l graphics -x -a 'auto sixel kitty cells' -d 'Pixels (sixel, kitty graphics) or text cells'
complete -c bbs-intro -l charset -x -a 'cp437 utf8' -d 'Code page 437 for BBS terminals, or UTF-8'

complete -c bbs-intro -l headless -d 'No display and no keyboard'
complete -c bbs-intro -l iterations -x -d 'Main-loop iterations after the set-up'
complete -c bbs-intro -l screenshot -r -F -d 'Write the picture when the run ends (.png, .ans, .txt)'
complete -c bbs-intro -l record -r -F -d 'Record the run (.gif, .mp4, .webm)'
complete -c bbs-intro -l frame-every -x -d 'One frame of a GIF recording every N iterations'
complete -c bbs-intro -l frame-rate -x -a '50 60' -d 'Frames per second of a video'
complete -c bbs-intro -l scale -x -a '4:3 none' -d 'The size of the screenshot and the video'
complete -c bbs-intro -l size -x -a '1400x1050 1920x1440 2800x2100' -d 'The screenshot and the video at W by H pixels'
complete -c bbs-intro -l quiet -d 'No progress line'
