# sp_pack_scene(SOURCE_DIR OUTPUT): packs a scene document at build time from its readable source:
# SOURCE_DIR/scene.json plus the files SOURCE_DIR/files.cmake lists in SP_SCENE_FILES, as pairs of
# a name in the packing folder and a path under assets/. The files are staged beside OUTPUT and
# packed with scenepack.
function(sp_pack_scene source_dir output)
  include(${source_dir}/files.cmake)
  get_filename_component(stage_name ${output} NAME_WE)
  get_filename_component(output_dir ${output} DIRECTORY)
  set(stage ${output_dir}/${stage_name}.stage)
  set(assets ${PROJECT_SOURCE_DIR}/assets)
  set(copy_commands COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
                    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
                    COMMAND ${CMAKE_COMMAND} -E copy ${source_dir}/scene.json ${stage}/scene.json)
  set(inputs ${source_dir}/scene.json)
  list(LENGTH SP_SCENE_FILES n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET SP_SCENE_FILES ${i} name)
    list(GET SP_SCENE_FILES ${j} source)
    list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E copy ${assets}/${source} ${stage}/${name})
    list(APPEND inputs ${assets}/${source})
  endforeach()
  add_custom_command(OUTPUT ${output}
    ${copy_commands}
    COMMAND scenepack pack ${stage}/scene.json -o ${output}
    DEPENDS ${inputs} scenepack
    COMMENT "Packing ${stage_name}"
    VERBATIM)
endfunction()
