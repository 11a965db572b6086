/*
 * Names the libavcodec functions the engine calls, as an X-macro list handed to
 * TVM_DECLARE_ENTRY_POINTS under the group name AVCodecEntryPoints.
 */
#pragma once
// libavcodec's entry points, bound by name when the library loads.
#include "MyUtils.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/avfft.h>
#include <libavcodec/bsf.h>
}

// Each X(name) is expanded with whatever macro the user passes as X, so one list serves every
// expansion; the headers above declare every function listed, the bitstream filter, parser and FFT
// ones included.
#define TVM_AVCODEC_ENTRY_POINTS(X) \
    X(av_bsf_alloc) X(av_bsf_list_parse_str) X(avcodec_parameters_copy) X(avcodec_descriptor_get_by_name) X(avcodec_find_best_pix_fmt_of_list) X(av_packet_get_side_data) X(av_bsf_free) X(av_bsf_get_by_name) X(av_bsf_init) X(av_bsf_receive_packet) \
    X(av_bsf_send_packet) X(av_codec_iterate) X(av_get_bits_per_sample) X(av_new_packet) X(av_packet_alloc) \
    X(av_packet_free) X(av_packet_ref) X(av_packet_rescale_ts) X(av_packet_unref) X(av_parser_close) \
    X(av_parser_init) X(av_parser_parse2) X(av_rdft_calc) \
    X(av_rdft_end) X(av_rdft_init) X(avcodec_align_dimensions2) X(avcodec_alloc_context3) X(avcodec_close) \
    X(avcodec_decode_subtitle2) X(avcodec_descriptor_get) X(avcodec_encode_subtitle) X(avcodec_find_decoder) \
    X(avcodec_find_decoder_by_name) X(avcodec_find_encoder) X(avcodec_find_encoder_by_name) X(avcodec_flush_buffers) \
    X(avcodec_free_context) X(avcodec_get_class) X(avcodec_get_name) X(avcodec_open2) X(avcodec_parameters_from_context) \
    X(avcodec_parameters_to_context) X(avcodec_receive_frame) X(avcodec_receive_packet) X(avcodec_send_frame) \
    X(avcodec_send_packet) X(avcodec_string) X(avsubtitle_free)

TVM_DECLARE_ENTRY_POINTS(TVM_AVCODEC_ENTRY_POINTS, AVCodecEntryPoints)
