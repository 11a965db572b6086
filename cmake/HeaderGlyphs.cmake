# Writes the column header's glyphs as a resource script of 4-bit bitmaps:
# the sort marks (9 x 6), the left and right arrows (5 x 7) and the lookup
# button's dots (5 x 5). They are drawn here, one text per row, top row
# first; each letter is a colour of the palette below. The background is
# silver: the header draws the glyphs with their bottom-left pixel's colour
# left out.
#   cmake -DOUTPUT=<file.rc> -P HeaderGlyphs.cmake
cmake_policy(VERSION 3.25)

# Palette index and colour (blue, green, red) of each letter.
set(letters . K G W)
set(palette "192 192 192" "0 0 0" "128 128 128" "255 255 255")

# Ascending: an outlined triangle pointing down, dark on its left and top,
# light on its right; descending the same pointing up.
set(GTHEADERASCBMP
  ".GGGGGGG."
  ".G.....W."
  "..G...W.."
  "...G.W..."
  "....W...."
  ".........")
set(GTHEADERDESCBMP
  "........."
  "....G...."
  "...G.W..."
  "..G...W.."
  ".G.....W."
  ".WWWWWWW.")
set(GTHEADERLEFTBMP
  "....K"
  "...KK"
  "..KKK"
  ".KKKK"
  "..KKK"
  "...KK"
  "....K")
set(GTHEADERRIGHTBMP
  "K...."
  "KK..."
  "KKK.."
  "KKKK."
  "KKK.."
  "KK..."
  "K....")
set(GTHEADERPOINTBMP
  "....."
  "....."
  "K.K.K"
  "....."
  ".....")

# Appends a little-endian value of count bytes to the list var.
function(put_bytes var value count)
  set(bytes ${${var}})
  math(EXPR last "(${count} - 1) * 8")
  foreach(shift RANGE 0 ${last} 8)
    math(EXPR byte "(${value} >> ${shift}) & 255")
    list(APPEND bytes ${byte})
  endforeach()
  set(${var} ${bytes} PARENT_SCOPE)
endfunction()

# The packed DIB of a picture: its info header, 16 colours, then its rows
# from the bottom up, two pixels a byte, each row padded to 4 bytes.
function(packed_dib rows out)
  list(LENGTH rows height)
  list(GET rows 0 first)
  string(LENGTH "${first}" width)
  math(EXPR stride "(${width} * 4 + 31) / 32 * 4")
  math(EXPR image_size "${stride} * ${height}")
  set(bytes "")
  foreach(field 40:4 ${width}:4 ${height}:4 1:2 4:2 0:4 ${image_size}:4 0:4 0:4 16:4 0:4)
    string(REPLACE ":" ";" field "${field}")
    put_bytes(bytes ${field})
  endforeach()
  foreach(index RANGE 15)
    list(LENGTH palette colours)
    if(index LESS colours)
      list(GET palette ${index} colour)
      string(REPLACE " " ";" colour "${colour}")
      list(APPEND bytes ${colour} 0)
    else()
      list(APPEND bytes 0 0 0 0)
    endif()
  endforeach()
  math(EXPR last_row "${height} - 1")
  math(EXPR padded "${stride} * 2")
  foreach(row RANGE ${last_row} 0 -1)
    list(GET rows ${row} text)
    string(LENGTH "${text}" length)
    if(NOT length EQUAL width)
      message(FATAL_ERROR "rows of a picture must be equally long: '${text}'")
    endif()
    set(nibbles "")
    foreach(at RANGE 1 ${width})
      math(EXPR at "${at} - 1")
      string(SUBSTRING "${text}" ${at} 1 letter)
      list(FIND letters "${letter}" index)
      if(index LESS 0)
        message(FATAL_ERROR "no colour for '${letter}'")
      endif()
      list(APPEND nibbles ${index})
    endforeach()
    list(LENGTH nibbles count)
    while(count LESS padded)
      list(APPEND nibbles 0)
      math(EXPR count "${count} + 1")
    endwhile()
    math(EXPR last "${padded} - 2")
    foreach(at RANGE 0 ${last} 2)
      list(GET nibbles ${at} high)
      math(EXPR next "${at} + 1")
      list(GET nibbles ${next} low)
      math(EXPR byte "(${high} << 4) | ${low}")
      list(APPEND bytes ${byte})
    endforeach()
  endforeach()
  set(${out} ${bytes} PARENT_SCOPE)
endfunction()

# Resource data goes in 16-bit little-endian words; a packed DIB of 4-bit
# rows always has an even length.
set(script "// Made by cmake/HeaderGlyphs.cmake from the pictures drawn there.\n")
foreach(name GTHEADERASCBMP GTHEADERDESCBMP GTHEADERLEFTBMP GTHEADERRIGHTBMP GTHEADERPOINTBMP)
  packed_dib("${${name}}" bytes)
  list(LENGTH bytes count)
  math(EXPR last "${count} - 2")
  set(words "")
  foreach(at RANGE 0 ${last} 2)
    list(GET bytes ${at} low)
    math(EXPR next "${at} + 1")
    list(GET bytes ${next} high)
    math(EXPR word "${low} | (${high} << 8)" OUTPUT_FORMAT HEXADECIMAL)
    list(APPEND words ${word})
  endforeach()
  list(JOIN words ", " data)
  # Type 2 is RT_BITMAP: the data is the bitmap's packed DIB.
  string(APPEND script "${name} 2\nBEGIN\n  ${data}\nEND\n")
endforeach()
file(WRITE ${OUTPUT} "${script}")
